#!/usr/bin/env bash
# What a paced run in a window costs, under Xvfb: as a user gets it (no
# renderer chosen in the environment) and with SDL's software renderer asked
# for, each at 640 x 480, at the default 960 x 720 and at 3840 x 2160. For
# each: CPU for the whole run (all threads, launch to exit), frames sent to
# the display, peak resident memory, threads, launch to window shown, and key
# to exit; the median of a few runs. Then the terminal screen's costs under
# tmux (bench/terminal_bench.sh).
#
# Usage: bench/window_bench.sh [PROGRAM] [RUNS]   (default build/landform, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/landform}")
runs=${2:-3}
[ -x "$program" ] || { echo "window_bench: no program at $program (build it first)" >&2; exit 1; }
tools/install-deps

/usr/bin/python3 - "$program" "$runs" <<'PYTHON'
import os
import select
import statistics
import subprocess
import sys
import time

from Xlib import X, XK  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.ext import damage, xtest  # noqa: E402

program, runs = sys.argv[1], int(sys.argv[2])
POLL = "7"  # x86-64


class Xvfb:
    def __init__(self, width, height):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 20)
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                raise SystemExit("window_bench: Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.process.terminate()
        self.process.wait()


def status(pid, field):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith(field + ":"):
                return line.split()[1]
    return None


def waiting_for_key(pid):
    """In the wait for a key: polling the display and the signal pipe, or
    SDL's wait of 100 ms."""
    with open(f"/proc/{pid}/syscall") as file:
        fields = file.read().split()
    return fields[0] == POLL and (fields[2] == hex(2) or fields[3] == hex(100))


def one_run(xvfb, size, extra):
    connection = xdisplay.Display(xvfb.display)
    root = connection.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    connection.sync()
    env = {key: value for key, value in os.environ.items()
           if not key.startswith("SDL_") and key != "WAYLAND_DISPLAY"}
    env.update(DISPLAY=xvfb.display, **extra)
    started = time.monotonic()
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL)
    window = shown = None
    while window is None:
        if time.monotonic() - started > 30:
            raise SystemExit("window_bench: no window was shown")
        while connection.pending_events():
            event = connection.next_event()
            if event.type == X.MapNotify:
                window, shown = event.window, time.monotonic()
        time.sleep(0.0005)
    if size == (3840, 2160):
        window.configure(x=0, y=0, width=size[0], height=size[1])
    connection.damage_query_version()
    window.damage_create(damage.DamageReportRawRectangles)
    connection.sync()

    # Frames: the distinct server times of the damage the program does.
    stamps = set()
    threads = 0
    while not waiting_for_key(process.pid):
        if time.monotonic() - started > 60:
            raise SystemExit("window_bench: the picture never finished")
        while connection.pending_events():
            event = connection.next_event()
            if event.__class__.__name__ == "DamageNotify":
                stamps.add(event.timestamp)
        threads = max(threads, int(status(process.pid, "Threads")))
        time.sleep(0.002)
    while connection.pending_events():
        event = connection.next_event()
        if event.__class__.__name__ == "DamageNotify":
            stamps.add(event.timestamp)

    connection.set_input_focus(window, X.RevertToParent, X.CurrentTime)
    keycode = connection.keysym_to_keycode(XK.string_to_keysym("space"))
    connection.sync()
    pressed = time.monotonic()
    xtest.fake_input(connection, X.KeyPress, keycode)
    xtest.fake_input(connection, X.KeyRelease, keycode)
    connection.sync()
    _, code, usage = os.wait4(process.pid, 0)
    ended = time.monotonic()
    process.returncode = code
    connection.close()
    if code != 0:
        raise SystemExit(f"window_bench: the program ended with status {code}")
    return {"cpu": usage.ru_utime + usage.ru_stime, "frames": len(stamps),
            "rss": usage.ru_maxrss / 1024, "threads": threads,
            "shown": shown - started, "exit": ended - pressed}


SIZES = {(640, 480): (800, 600), (960, 720): (1280, 1024), (3840, 2160): (3840, 2160)}
CHOICES = (("as a user gets it", {}),
           ("software renderer", {"SDL_RENDER_DRIVER": "software",
                                  "SDL_FRAMEBUFFER_ACCELERATION": "0"}))

print(f"window, paced run under Xvfb, median of {runs} runs")
print(f"  {'':<20} {'size':>11} {'CPU':>8} {'frames':>7} {'memory':>8} {'threads':>8} "
      f"{'to window':>10} {'key to exit':>12}")
for label, extra in CHOICES:
    for size, desktop in SIZES.items():
        with Xvfb(*desktop) as xvfb:
            results = [one_run(xvfb, size, extra) for _ in range(runs)]

        def median(key):
            return statistics.median(r[key] for r in results)

        print(f"  {label:<20} {size[0]:>5} x {size[1]:<4} {median('cpu') * 1000:6.0f} ms "
              f"{median('frames'):7.0f} {median('rss'):5.1f} MB {max(r['threads'] for r in results):8d} "
              f"{median('shown') * 1000:7.1f} ms {median('exit') * 1000:9.1f} ms")
        label = ""
PYTHON

echo
exec bench/terminal_bench.sh "$program"
