#!/usr/bin/env bash
# How the window performs, for --fast under Xvfb with the software renderer:
# launch to window shown and to finished picture, key to exit, CPU ticks used
# during 5 s of waiting for a key (goal 0), peak resident memory (goal under
# 20 MB). Prints the median of a few runs, and the worst; then the terminal
# screen's costs under tmux (bench/terminal_bench.sh).
#
# Usage: bench/window_bench.sh [PROGRAM] [RUNS]   (default build/landform, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/landform}")
runs=${2:-5}
[ -x "$program" ] || { echo "window_bench: no program at $program (build it first)" >&2; exit 1; }
tools/install-deps

/usr/bin/python3 - "$program" "$runs" <<'PYTHON'
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "window"))
from harness import program_environment  # noqa: E402  (it makes tests/e2e importable)
from e2e import processes  # noqa: E402
from e2e.xvfb import Xvfb  # noqa: E402
from Xlib import X, XK  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

program, runs = sys.argv[1], int(sys.argv[2])
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def waiting_for_key(pid):
    """In the wait for a key: polling the display and the signal pipe (while
    drawing it polls the display alone), or SDL's wait of 100 ms."""
    fields = processes.syscall(pid)
    return fields[0] == str(processes.POLL_SYSCALL) and \
        (fields[2] == hex(2) or fields[3] == hex(100))


def shown_window(connection, deadline):
    """The first top-level window mapped on the display, and when."""
    while time.monotonic() < deadline:
        while connection.pending_events():
            event = connection.next_event()
            if event.type == X.MapNotify:
                return event.window, time.monotonic()
        time.sleep(0.0005)
    raise SystemExit("window_bench: no window was shown")


def one_run(xvfb, wait_seconds):
    connection = xdisplay.Display(xvfb.display)
    root = connection.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    connection.sync()
    started = time.monotonic()
    process = subprocess.Popen([program, "--fast"], env=program_environment(xvfb.environment()),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    window, shown = shown_window(connection, started + 30)

    # Finished: the program's first wait for a key.
    while not waiting_for_key(process.pid):
        if time.monotonic() - started > 60:
            raise SystemExit("window_bench: the picture never finished")
        time.sleep(0.0002)
    finished = time.monotonic()

    result = {"shown": shown - started, "finished": finished - started}
    if wait_seconds:
        before = processes.stat(process.pid).ticks
        before_ns = processes.cpu_ns(process.pid)
        time.sleep(wait_seconds)
        result["ticks"] = processes.stat(process.pid).ticks - before
        result["cpu_us"] = (processes.cpu_ns(process.pid) - before_ns) / 1000
    result["rss"] = int(processes.status_field(process.pid, "VmHWM")) / 1024
    result["threads"] = int(processes.status_field(process.pid, "Threads"))

    connection.set_input_focus(window, X.RevertToParent, X.CurrentTime)
    keycode = connection.keysym_to_keycode(XK.string_to_keysym("space"))
    connection.sync()
    pressed = time.monotonic()
    xtest.fake_input(connection, X.KeyPress, keycode)
    xtest.fake_input(connection, X.KeyRelease, keycode)
    connection.sync()
    code = process.wait(timeout=30)
    result["exit"] = time.monotonic() - pressed
    connection.close()
    if code != 0:
        raise SystemExit(f"window_bench: the program ended with {code}")
    return result


with Xvfb() as xvfb:
    results = [one_run(xvfb, 5 if run == 0 else 0) for run in range(runs)]


def line(label, key, unit, scale=1.0, goal=""):
    values = [r[key] * scale for r in results if key in r]
    print(f"  {label:<34} median {statistics.median(values):8.1f} {unit:<3} "
          f"worst {max(values):8.1f} {unit:<3} {goal}")


print(f"window, --fast, software renderer under Xvfb, {runs} runs:")
line("launch to window shown", "shown", "ms", 1000)
line("launch to finished picture", "finished", "ms", 1000)
line("key to exit", "exit", "ms", 1000)
print(f"  {'CPU ticks in 5 s of waiting':<34} {results[0]['ticks']:>15} "
      f"(1/{TICKS_PER_SECOND} s each; goal 0)")
print(f"  {'CPU time in those 5 s':<34} {results[0]['cpu_us']:>12.0f} us")
line("peak resident memory", "rss", "MB", 1.0, "(goal < 20 MB)")
print(f"  {'threads':<34} {results[0]['threads']:>15}")
PYTHON

echo
exec bench/terminal_bench.sh "$program"
