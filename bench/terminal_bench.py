#!/usr/bin/python3
"""The terminal screen's costs, on a 160 x 50 pseudo-terminal whose other end
acts as a terminal would (it reads what the program writes, at a given rate
or as fast as it can, and answers status report requests once it has read
them):

- a paced run: bytes, frames and CPU, and the bytes of one full redraw of
  the finished picture (the run stopped and continued, as after Ctrl-Z and
  fg), in 256 colours (TERM=xterm-256color) and in 24-bit colour
  (COLORTERM=truecolor), and in each pixel protocol beside them (sixels,
  kitty's and iTerm2's images, named by the environment as mlterm, kitty
  and iTerm2 name themselves; the pty's cells 8 x 16 pixels);
- --fast: from the launch to the finished picture;
- a link of 20 KB/s and one of 5 KB/s: when the growth has all reached the
  terminal, against the same run on a fast link, and how soon a key's result
  (the notice) arrives, pressed while the picture grows and while it is
  shaded; the same at 20 KB/s for a terminal with 24-bit colour;
- a link whose buffer is outside the pty, as over ssh: the pty read at once
  into a queue of any size that drains through `pv -L` at 5 and 20 KB/s,
  the terminal answering only what has come out of pv (TIOCOUTQ sees none
  of it): how soon a key's result shows, pressed while the picture grows
  and while it is shaded (median and worst of 5), what was unanswered
  when the key came, and the growth at 20 KB/s against a fast link; the
  same at 20 KB/s in each pixel protocol.

Each figure is of three runs, each a new landscape: they differ with it.

usage: bench/terminal_bench.py [PROGRAM]   (default build/landform)"""

import os
import select
import signal
import statistics
import subprocess
import time

# pylint: disable=wrong-import-position
# First: it makes tests/e2e importable.
from bench_program import command_line
from e2e.pty_terminal import (STATUS, SIZE, LinkOutsideThePty, Questions,  # noqa: E402
                              controlling_terminal, environment, open_pty)

program, _ = command_line("terminal_bench")
BEGIN_FRAME = b"\x1b[?2026h"
CELL = (8, 16)  # pixels, as the pty says
# The pixel protocols, as the terminals that have them name themselves.
IMAGE_MODES = (("sixels", {"TERM": "mlterm"}), ("kitty", {"TERM": "xterm-kitty"}),
               ("iTerm2", {"LC_TERMINAL": "iTerm2"}))


def run(env=None, fast=False, rate=0, key_at=None, redraw=False):
    """One run on a terminal that reads at rate bytes a second (0: as fast
    as it can) and answers status requests once it has read them. Without
    key_at the key comes once the output has been quiet for a second (after
    a redraw, with redraw). Times are from the launch."""
    arguments = [program, "--terminal"] + (["--fast"] if fast else [])
    launched = time.monotonic()
    fd, slave = open_pty(SIZE, CELL)
    process = subprocess.Popen(arguments, stdin=slave, stdout=slave, stderr=slave,
                               env=environment(**(env or {})), preexec_fn=controlling_terminal)
    os.close(slave)
    pid = process.pid
    questions = Questions(STATUS)
    stream, budget, tick = bytearray(), 0.0, launched
    last = launched
    phase = "run"  # run, redraw, key
    result = {}
    pressed = notice = None
    while True:
        now = time.monotonic()
        if rate:
            budget = min(budget + (now - tick) * rate, rate * 0.02)
            tick = now
        ready, _, _ = select.select([fd], [], [], 0.002 if rate else 0.02)
        now = time.monotonic()
        want = int(budget) if rate else 1 << 20
        if ready and want >= 1:
            try:
                chunk = os.read(fd, want)
            except OSError:
                break
            if not chunk:
                break
            if rate:
                budget -= len(chunk)
            stream += chunk
            last = now
            for _, answer in questions.read(chunk):
                os.write(fd, answer)
            if pressed is not None and notice is None and b"Landform" in stream[-len(chunk) - 9:]:
                notice = now
        quiet = now - last > 1.0
        if phase == "run" and (quiet if key_at is None else now - launched >= key_at):
            result["picture"] = last - launched
            result["run bytes"] = len(stream)
            result["frames"] = stream.count(BEGIN_FRAME)
            if redraw and key_at is None:
                os.kill(pid, signal.SIGTSTP)
                time.sleep(0.3)
                os.kill(pid, signal.SIGCONT)
                last = time.monotonic()
                phase = "redraw"
                continue
            phase = "key"
        if phase == "redraw" and quiet:
            result["redraw bytes"] = len(stream) - result["run bytes"]
            phase = "key"
        if phase == "key" and pressed is None:
            os.write(fd, b"x")
            pressed = time.monotonic()
        if pressed is not None and now - pressed > 10:
            break
    _, status, usage = os.wait4(pid, 0)
    process.returncode = result["exit"] = os.waitstatus_to_exitcode(status)
    result["cpu"] = usage.ru_utime + usage.ru_stime
    result["key to notice"] = (notice - pressed) if notice and pressed else float("nan")
    os.close(fd)
    return result


def run_linked(rate, key_at=None, env=None):
    """One run over a link whose buffer is outside the pty
    (LinkOutsideThePty) at rate bytes a second. Without key_at the key comes
    once the output has been quiet for a second."""
    launched = time.monotonic()
    with LinkOutsideThePty(program, (), env, rate, CELL) as link:
        last = launched
        pressed = notice = owed = picture = None
        while True:
            chunk = link.step(0.02)
            now = time.monotonic()
            if chunk is None:
                break
            if chunk:
                last = now
                if pressed is not None and notice is None and \
                        b"Landform" in link.delivered[-len(chunk) - 9:]:
                    notice = now
            if pressed is None and ((key_at is None and now - last > 1.0) or
                                    (key_at is not None and now - launched >= key_at)):
                picture = last - launched
                owed = link.on_its_way
                link.type(b"x")
                pressed = time.monotonic()
            if pressed is not None and now - pressed > 15:
                break
        link.link.wait()
        code = link.wait()
    return {"picture": picture, "owed": owed, "exit": code,
            "key to notice": (notice - pressed) if notice else float("nan")}


def median(values):
    return statistics.median(values)


def each(values, scale=1.0, digits=0):
    """The values of the single runs, for the spread."""
    return "runs " + ", ".join(f"{value * scale:.{digits}f}" for value in values)


def line(label, text):
    print(f"{label:<44} {text}")


print(f"terminal screen, {program}, 160 x 50 pseudo-terminal; medians of 3 runs\n")
for depth, env in (("256 colours", {}), ("24-bit colour", {"COLORTERM": "truecolor"})):
    runs = [run(env=env, redraw=True) for _ in range(3)]
    ratios = [r["run bytes"] / r["redraw bytes"] for r in runs]
    sizes = [r["run bytes"] for r in runs]
    line(f"paced, {depth}: bytes of the run",
         f"{median(sizes) / 1000:.0f} KB ({each(sizes, 0.001)})")
    line(f"paced, {depth}: one full final frame",
         f"{median([r['redraw bytes'] for r in runs]) / 1000:.0f} KB")
    line(f"paced, {depth}: run / full frame",
         f"{median(ratios):.2f} ({each(ratios, digits=2)})")
    line(f"paced, {depth}: frames", f"{median([r['frames'] for r in runs])}")
    cpu = [run(env=env)["cpu"] for _ in range(3)]
    line(f"paced, {depth}: CPU of a whole run", f"{median(cpu):.3f} s")

# The pixel protocols, beside the cells above.
for mode, env in IMAGE_MODES:
    runs = [run(env=env) for _ in range(3)]
    sizes = [r["run bytes"] for r in runs]
    line(f"paced, {mode}: bytes of the run",
         f"{median(sizes) / 1000:.0f} KB ({each(sizes, 0.001)})")
    line(f"paced, {mode}: frames, CPU",
         f"{median([r['frames'] for r in runs])}, {median([r['cpu'] for r in runs]):.3f} s")

fast = [run(fast=True) for _ in range(5)]
pictures = [r["picture"] for r in fast]
line("--fast: launch to the finished picture",
     f"{1000 * median(pictures):.0f} ms ({each(pictures, 1000)})")
line("--fast: CPU of a whole run", f"{median([r['cpu'] for r in fast]):.3f} s")

reference = median([run()["picture"] for _ in range(3)])
line("fast link: the growth all shown after", f"{reference:.2f} s")
for rate in (20000, 5000):
    grown = [run(rate=rate)["picture"] for _ in range(3)]
    keyed = [run(rate=rate, key_at=2.0) for _ in range(3)]
    line(f"{rate // 1000} KB/s: the growth all shown after",
         f"{median(grown):.2f} s ({100 * (median(grown) / reference - 1):+.0f} %) "
         f"({each(grown, digits=2)})")
    latencies = [r["key to notice"] for r in keyed]
    line(f"{rate // 1000} KB/s: key to its result (the notice)",
         f"{1000 * median(latencies):.0f} ms ({each(latencies, 1000)})")
    # At 4 s the shading fills every frame: the most there is on its way.
    late = [run(rate=rate, key_at=4.0)["key to notice"] for _ in range(3)]
    line(f"{rate // 1000} KB/s: key during the shading to its result",
         f"{1000 * median(late):.0f} ms ({each(late, 1000)})")
    line(f"{rate // 1000} KB/s: bytes and frames of a run",
         f"{median([r['run bytes'] for r in keyed]) / 1000:.0f} KB, "
         f"{median([r['frames'] for r in keyed])} frames, to the key at 2 s")
# A terminal with 24-bit colour over the slow link: the program finds the link
# behind and goes over to 256 colours.
direct = [run(env={"COLORTERM": "truecolor"}, rate=20000)["picture"] for _ in range(3)]
line("20 KB/s, 24-bit: the growth all shown after",
     f"{median(direct):.2f} s ({100 * (median(direct) / reference - 1):+.0f} %) "
     f"({each(direct, digits=2)})")

# The buffer outside the pty, as over ssh.
print()
linked_reference = median([run_linked(100_000_000)["picture"] for _ in range(5)])
line("outside the pty, fast link: growth shown after", f"{linked_reference:.2f} s")
for rate in (20000, 5000):
    for when, key_at in (("growing", 2.0), ("shaded", 4.0)):
        keyed = [run_linked(rate, key_at=key_at) for _ in range(5)]
        latencies = [r["key to notice"] for r in keyed]
        owed = [r["owed"] for r in keyed]
        line(f"outside the pty, {rate // 1000} KB/s: key {when} to result",
             f"median {1000 * median(latencies):.0f} ms, worst {1000 * max(latencies):.0f} ms "
             f"({each(latencies, 1000)}); unanswered then: worst {max(owed)} bytes")
grown = [run_linked(20000)["picture"] for _ in range(5)]
line("outside the pty, 20 KB/s: growth shown after",
     f"{median(grown):.2f} s ({100 * (median(grown) / linked_reference - 1):+.0f} %) "
     f"({each(grown, digits=2)})")
# The pixel protocols over the same link: they go over to cells.
for mode, env in IMAGE_MODES:
    grown = [run_linked(20000, env=env)["picture"] for _ in range(3)]
    keyed = [run_linked(20000, key_at=2.0, env=env) for _ in range(3)]
    latencies = [r["key to notice"] for r in keyed]
    line(f"outside the pty, 20 KB/s, {mode}: growth shown",
         f"{median(grown):.2f} s ({100 * (median(grown) / linked_reference - 1):+.0f} %) "
         f"({each(grown, digits=2)})")
    line(f"outside the pty, 20 KB/s, {mode}: key to result",
         f"median {1000 * median(latencies):.0f} ms, worst {1000 * max(latencies):.0f} ms; "
         f"unanswered then: worst {max(r['owed'] for r in keyed)} bytes")
