#!/usr/bin/python3
"""What a picture saved with no screen costs, as a script or a timer gets it:
the wall time of `landform --save FILE --screen=none --landscape NAME`,
launch to exit (growing the landscape at full speed and writing its PNG),
beside `landform --version` (launch and exit alone) and the same run
without --save (growing alone), in rounds side by side; the median and
the slowest of each. Goal: a saved picture under 50 ms.

Usage: bench/save_bench.py [PROGRAM] [ROUNDS]   (default build/landform, 40)"""

import os
import statistics
import subprocess
import tempfile
import time

# First: it makes tests/e2e importable.
from bench_program import command_line
from e2e.environment import without_display  # noqa: E402

program, rounds = command_line("save_bench", 40)
env = without_display("TERM")


def timed(*options, cwd):
    started = time.perf_counter()
    subprocess.run([program, *options], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True, start_new_session=True)
    return (time.perf_counter() - started) * 1000


kinds = {"--version": ("--version",),
         "grown, not saved": ("--screen=none", "--landscape", "12:34:56.78"),
         "grown and saved": ("--screen=none", "--landscape", "12:34:56.78", "--save", "x.png")}
times = {kind: [] for kind in kinds}
with tempfile.TemporaryDirectory() as folder:
    for _ in range(rounds):
        for kind, options in kinds.items():
            times[kind].append(timed(*options, cwd=folder))
        os.unlink(os.path.join(folder, "x.png"))
print(f"{rounds} rounds, launch to exit, ms")
for kind, samples in times.items():
    print(f"  {kind:18} median {statistics.median(samples):6.1f}   slowest {max(samples):6.1f}")
saved = statistics.median(times["grown and saved"])
print(f"a saved picture takes {saved:.1f} ms: {'under' if saved < 50 else 'OVER'} 50 ms")
