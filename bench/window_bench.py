#!/usr/bin/python3
"""What a paced run in a window costs, under Xvfb: as a user gets it (no
renderer chosen in the environment) and with SDL's software renderer asked
for, each at 640 x 480, at the default 960 x 720 and at 3840 x 2160. For
each: CPU for the whole run (all threads, launch to exit), frames sent to
the display, peak resident memory up to the finished picture, threads,
launch to window shown, and key to exit; the median of a few runs; and the
CPU the first run uses in 3 s of waiting for a key (goal 0); and the CPU
each landscape of a slideshow (--again) takes at the default size, beside
a whole run's. Then the terminal screen's costs under tmux
(bench/terminal_bench.py).

Usage: bench/window_bench.py [PROGRAM] [RUNS]   (default build/landform, 3)"""

import os
import statistics
import subprocess
import time

# First: it makes tests/e2e importable.
from bench_program import ROOT, command_line
from e2e import processes  # noqa: E402
from e2e.environment import scrubbed  # noqa: E402
from e2e.xvfb import Xvfb  # noqa: E402
from Xlib import X, XK  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.ext import damage, xtest  # noqa: E402

program, runs = command_line("window_bench", 3)
subprocess.run([os.path.join(ROOT, "tools", "install-deps")], check=True)
WAIT_SECONDS = 3


def mapped(connection, started):
    """The first window mapped on the display (the root's structure
    events), and when it was seen."""
    while True:
        if time.monotonic() - started > 30:
            raise SystemExit("window_bench: no window was shown")
        while connection.pending_events():
            event = connection.next_event()
            if event.type == X.MapNotify:
                return event.window, time.monotonic()
        time.sleep(0.0005)


def waiting_for_key(pid):
    """In the wait for a key: polling the display and the signal pipe, or
    SDL's wait of 100 ms."""
    fields = processes.syscall(pid)
    return fields[0] == str(processes.POLL_SYSCALL) and \
        (fields[2] == hex(2) or fields[3] == hex(100))


def one_run(xvfb, size, extra, wait):
    connection = xdisplay.Display(xvfb.display)
    root = connection.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    connection.sync()
    env = scrubbed(("SDL_*", "WAYLAND_DISPLAY"), DISPLAY=xvfb.display, **extra)
    started = time.monotonic()
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL)
    window, shown = mapped(connection, started)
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
        threads = max(threads, int(processes.status_field(process.pid, "Threads")))
        time.sleep(0.002)
    while connection.pending_events():
        event = connection.next_event()
        if event.__class__.__name__ == "DamageNotify":
            stamps.add(event.timestamp)
    resident = int(processes.status_field(process.pid, "VmHWM")) / 1024
    waiting = None
    if wait:
        before = processes.cpu_ns(process.pid)
        time.sleep(WAIT_SECONDS)
        waiting = (processes.cpu_ns(process.pid) - before) / 1e9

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
            "rss": resident, "threads": threads,
            "shown": shown - started, "exit": ended - pressed, "waiting": waiting}


def slideshow_run(xvfb):
    """A paced slideshow (--again 0.5) at the default size: the CPU its
    second and third landscapes take, each grown and shown for its pause,
    from the moment the window's title names one to the moment it names the
    next."""
    connection = xdisplay.Display(xvfb.display)
    root = connection.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    connection.sync()
    env = scrubbed(("SDL_*", "WAYLAND_DISPLAY"), DISPLAY=xvfb.display)
    process = subprocess.Popen([program, "--again", "0.5", "--landscape", "12:34:56.78"], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    started = time.monotonic()
    window, _ = mapped(connection, started)
    readings = {}
    while len(readings) < 3:
        if time.monotonic() - started > 120:
            raise SystemExit("window_bench: the slideshow stopped")
        title = window.get_full_property(connection.intern_atom("_NET_WM_NAME"),
                                         connection.intern_atom("UTF8_STRING"))
        name = title.value.decode() if title else ""
        for landscape in ("12:34:56.79", "12:34:56.80", "12:34:56.81"):
            if name.endswith(landscape) and landscape not in readings:
                readings[landscape] = processes.cpu_ns(process.pid)
        time.sleep(0.002)
    process.terminate()
    process.wait()
    connection.close()
    return (readings["12:34:56.81"] - readings["12:34:56.79"]) / 2 / 1e9


SIZES = {(640, 480): (800, 600), (960, 720): (1280, 1024), (3840, 2160): (3840, 2160)}
CHOICES = (("as a user gets it", {}),
           ("software renderer", {"SDL_RENDER_DRIVER": "software",
                                  "SDL_FRAMEBUFFER_ACCELERATION": "0"}))

print(f"window, paced run under Xvfb, median of {runs} runs")
print(f"  {'':<20} {'size':>11} {'CPU':>8} {'frames':>7} {'memory':>8} {'threads':>8} "
      f"{'to window':>10} {'key to exit':>12} {'waiting 3 s':>12}")
for label, extra in CHOICES:
    for size, desktop in SIZES.items():
        with Xvfb(*desktop) as xvfb:
            results = [one_run(xvfb, size, extra, run == 0) for run in range(runs)]

        def median(key):
            return statistics.median(r[key] for r in results)

        print(f"  {label:<20} {size[0]:>5} x {size[1]:<4} {median('cpu') * 1000:6.0f} ms "
              f"{median('frames'):7.0f} {median('rss'):5.1f} MB {max(r['threads'] for r in results):8d} "
              f"{median('shown') * 1000:7.1f} ms {median('exit') * 1000:9.1f} ms "
              f"{results[0]['waiting'] * 1e6:9.0f} us")
        label = ""
        if size == (960, 720) and not extra:
            with Xvfb(*desktop) as xvfb:
                shows = [slideshow_run(xvfb) for _ in range(runs)]
            print(f"  {'each in a slideshow':<20} {size[0]:>5} x {size[1]:<4} "
                  f"{statistics.median(shows) * 1000:6.0f} ms   (--again 0.5: grown and shown, "
                  "against a whole run above)")

print(flush=True)
terminal_bench = os.path.join(ROOT, "bench", "terminal_bench.py")
os.execv(terminal_bench, [terminal_bench, program])
