#!/usr/bin/python3
"""End-to-end tests of the program in a real window under Xvfb: what a person
sees in it, the keys typed into it, the signals sent to it, and how it ends.

usage: window_e2e.py PROGRAM CASE"""

import os
import re
import shlex
import signal
import time

from harness import (STATUS_TEXT_RGB, Run, Tmux, Xvfb, check, colours_in, image_as_ppm,
                     install_dependencies, main, notice_lines, picture_from_window,
                     png_header_and_palette, poll, program_environment, wait_until_waiting)

install_dependencies()  # before the imports it provides

# pylint: disable=wrong-import-position
from Xlib import X  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.protocol import event as xevent  # noqa: E402

NAME = re.compile(r"landform-(\d{8}-\d{6})(-\d+)?\.png$")


def ends_with_notice(run, timeout=20):
    code = run.wait(timeout)
    check(code == 0, f"exit code {code}, not 0 ({run.describe()})")
    notice_lines(run.stdout())


def ends_with_break(run, timeout=20):
    code = run.wait(timeout)
    check(code == 255, f"exit code {code}, not 255 ({run.describe()})")
    check(run.stdout() == "^C\n", f"standard output {run.stdout()!r}, not '^C'")


def saved_picture(path):
    """The PNG's 320 x 200 picture (one sample from each 5 x 6 block) and
    the set of its palette's colours."""
    (width, height, depth, kind), palette = png_header_and_palette(path)
    check((width, height, depth, kind) == (1600, 1200, 8, 3),
          f"screenshot is {width} x {height}, depth {depth}, colour type {kind}: "
          "not a paletted 1600 x 1200 PNG")
    check(palette is not None and len(palette) == 256, "screenshot palette is not 256 colours")
    _, _, rows = image_as_ppm(path, "-sample", "320x200!")
    return rows, set(palette)


def take_screenshot(run, taken=()):
    """PrtSc, and the name of the new PNG it wrote."""
    run.key("Print")
    new = poll(lambda: [name for name in run.screenshots() if name not in taken], 15)
    check(new and len(new) == 1, f"PrtSc wrote {new} ({run.describe()})")
    path = os.path.join(run.directory, new[0])
    # Written when the program has said so.
    check(poll(lambda: "screenshot saved" in run.stderr(), 15), f"no report of {new[0]}")
    return path


def case_picture(program):
    """The window at 4:3, showing exactly the palette's colours, pixel for
    pixel the picture that PrtSc saves, letterboxed when resized; PrtSc never
    overwrites a file; an extended key ends the run."""
    with Xvfb() as xvfb, Run(program, xvfb, "--fast") as run:
        run.find_window()
        check(run.geometry() == (960, 720), f"window opened at {run.geometry()}, not 960 x 720")
        run.wait_until_waiting()

        # Files already named after this second and the next few stay as they are.
        now = time.time()
        taken = []
        for second in range(-1, 11):
            name = time.strftime("landform-%Y%m%d-%H%M%S.png", time.localtime(now + second))
            with open(os.path.join(run.directory, name), "w") as existing:
                existing.write("not a screenshot")
            taken.append(name)
        path = take_screenshot(run, taken)
        match = NAME.search(path)
        check(match and match.group(1) + ".png" in [name[9:] for name in taken] and
              match.group(2) == "-1", f"screenshot named {os.path.basename(path)}")
        for name in taken:
            with open(os.path.join(run.directory, name)) as existing:
                check(existing.read() == "not a screenshot", f"{name} was overwritten")
        saved, palette = saved_picture(path)

        width, height, rows = run.capture()
        check((width, height) == (960, 720), f"captured {width} x {height}")
        strangers = colours_in(rows) - palette
        check(not strangers,
              f"{len(strangers)} colours not in the palette, e.g. {sorted(strangers)[:5]}")
        check(picture_from_window(rows, 0, 0, 960, 720) == saved,
              "the window's picture differs from the screenshot")

        # A wide window: the picture keeps its shape, with black bars beside it.
        run.xvfb.tool("xdotool", "windowsize", run.window, "1000", "600")

        def letterboxed():
            if run.geometry() != (1000, 600):
                return False
            _, _, rows = run.capture()
            bars = colours_in(rows, 0, 0, 100, 600) | colours_in(rows, 900, 0, 100, 600)
            return bars == {(0, 0, 0)} and picture_from_window(rows, 100, 0, 800, 600) == saved

        check(poll(letterboxed, 15, 0.1), "no 800 x 600 picture between black bars at 1000 x 600")

        run.key("F1")
        ends_with_notice(run)


def case_small_desktop(program):
    """On an 800 x 600 desktop the window opens at 640 x 480, and still shows
    the saved picture pixel for pixel."""
    with Xvfb(800, 600) as xvfb, Run(program, xvfb, "--fast") as run:
        run.find_window()
        check(run.geometry() == (640, 480), f"window opened at {run.geometry()}, not 640 x 480")
        run.wait_until_waiting()
        saved, _ = saved_picture(take_screenshot(run))
        _, _, rows = run.capture()
        check(picture_from_window(rows, 0, 0, 640, 480) == saved,
              "the window's picture differs from the screenshot")
        run.key("Return")
        ends_with_notice(run)


def case_lost_display(program):
    """The X server going away, while the program draws or waits, ends the
    run at once with a message and exit code 1."""
    for options in ((), ("--fast",)):
        xvfb = Xvfb()
        with xvfb, Run(program, xvfb, *options) as run:
            run.find_window()
            if options:
                run.wait_until_waiting()
            xvfb.stop()
            code = run.wait(timeout=10)
            check(code == 1, f"lost display {options}: exit {code} ({run.describe()})")
            check("display" in run.stderr(), f"no message: {run.stderr()!r}")


def fullscreen_requests(connection):
    """The _NET_WM_STATE requests the window sent to the root window, as a
    window manager receives them: (action, first property) pairs."""
    state = connection.intern_atom("_NET_WM_STATE")
    requests = []
    while connection.pending_events():
        received = connection.next_event()
        if received.type == X.ClientMessage and received.client_type == state:
            action, first = received.data[1][:2]
            requests.append((action, connection.get_atom_name(first)))
    return requests


def case_keys(program):
    """Modifiers and locks alone, Pause alone and Alt+Enter are no keystroke;
    Alt+Enter asks for full screen and back; Ctrl+C is an ordinary key."""
    with Xvfb() as xvfb, Run(program, xvfb, "--fast") as run:
        connection = xdisplay.Display(xvfb.display)
        connection.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        connection.sync()
        run.find_window()
        run.wait_until_waiting()
        run.key("shift", "ctrl", "alt", "super", "Caps_Lock", "Caps_Lock", "Num_Lock",
                "Scroll_Lock", "Pause", "alt+Return")
        check(run.alive_after(0.5), f"a key that is none ended the run ({run.describe()})")
        requests = []

        def asked(count):
            requests.extend(fullscreen_requests(connection))
            return len(requests) >= count

        check(poll(lambda: asked(1), 5) and requests[0] == (1, "_NET_WM_STATE_FULLSCREEN"),
              f"Alt+Enter asked for no full screen: {requests}")
        run.key("alt+Return")
        check(poll(lambda: asked(2), 5) and (0, "_NET_WM_STATE_FULLSCREEN") in requests[1:],
              f"Alt+Enter again did not leave full screen: {requests}")
        check(run.alive_after(0.3), f"Alt+Enter ended the run ({run.describe()})")
        connection.close()
        run.key("ctrl+c")
        ends_with_notice(run)


def status_text_seen(run):
    """The status line's cells (text row 24 from column 9) show colour 15."""
    width, height, rows = run.capture()
    top, bottom = 184 * height // 200, 192 * height // 200
    return STATUS_TEXT_RGB in colours_in(rows, 64 * width // 320, top, 184 * width // 320,
                                         bottom - top)


def case_paced(program):
    """At the original pace the status text is seen while the map grows, and
    a key then cuts the work short: the notice follows at once."""
    with Xvfb() as xvfb, Run(program, xvfb) as run:
        run.find_window()
        check(poll(lambda: status_text_seen(run), 15, 0.05), "the status text was never seen")
        check(run.process.poll() is None, "the program ended by itself")
        run.key("space")
        sent = time.monotonic()
        ends_with_notice(run)
        # The shading alone takes 2.7 s at this pace.
        check(run.ended - sent < 1.5, f"the key took {run.ended - sent:.2f} s to end the run")


def case_ctrl_break(program):
    """Ctrl+Pause while it waits and Ctrl+ScrollLock while it draws end the
    run with ^C and exit code 255."""
    with Xvfb() as xvfb:
        with Run(program, xvfb, "--fast") as run:
            run.find_window()
            run.wait_until_waiting()
            run.key("ctrl+Pause")
            ends_with_break(run)
        with Run(program, xvfb) as run:
            run.find_window()
            run.key("ctrl+Scroll_Lock")
            ends_with_break(run)


def case_signals(program):
    """SIGINT is Ctrl-Break; SIGTERM and SIGHUP end the run at once, waiting
    or drawing; a signal ignored at start stays ignored."""
    with Xvfb() as xvfb:
        with Run(program, xvfb, "--fast") as run:
            run.find_window()
            run.wait_until_waiting()
            os.kill(run.pid, signal.SIGINT)
            ends_with_break(run, timeout=5)

        with Run(program, xvfb, "--fast", ignored=(signal.SIGINT, signal.SIGHUP)) as run:
            run.find_window()
            run.wait_until_waiting()
            os.kill(run.pid, signal.SIGINT)
            os.kill(run.pid, signal.SIGHUP)
            check(run.alive_after(0.5), f"an ignored signal ended the run ({run.describe()})")
            run.key("Return")
            ends_with_notice(run)

        for options, signal_number, when in (("--fast",), signal.SIGTERM, "waiting"), \
                                              ((), signal.SIGHUP, "drawing"):
            with Run(program, xvfb, *options) as run:
                run.find_window()
                if when == "waiting":
                    run.wait_until_waiting()
                sent = time.monotonic()
                os.kill(run.pid, signal_number)
                code = run.wait(timeout=5)
                check(code == -signal_number,
                      f"{signal_number.name} while {when}: exit {code} ({run.describe()})")
                check(run.ended - sent < 1.5, f"{signal_number.name} took {run.ended - sent:.2f} s")


def case_typed_interrupt(program):
    """Ctrl-C typed in the terminal the program was started from, while it
    waits: the terminal shows ^C once, then the run ends with 255."""
    with Xvfb() as xvfb, Tmux(program_environment(xvfb.environment())) as tmux:
        # A shell that outlives the Ctrl-C to report the exit code (a trap,
        # not an ignored SIGINT, which the program would inherit).
        tmux.run(f"bash --norc --noprofile -c 'trap : INT; {shlex.quote(program)} --fast; "
                 "echo exit=$?'")
        shell = tmux.pane_pid()

        def child():
            try:
                with open(f"/proc/{shell}/task/{shell}/children") as children:
                    return children.read().split()
            except FileNotFoundError:
                return None

        pid = poll(child, 15)
        check(pid, f"the program did not start: {tmux.screen()!r}")
        pid = int(pid[0])
        check(poll(lambda: xvfb.tool("xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                     check_result=False).returncode == 0, 15),
              f"no window: {tmux.screen()!r}")
        wait_until_waiting(pid)
        tmux.keys("C-c")
        check(poll(lambda: "exit=" in tmux.screen(), 10), f"no exit: {tmux.screen()!r}")
        lines = [line for line in tmux.screen().splitlines() if line.strip()]
        shown = lines[:next(i for i, line in enumerate(lines) if line.startswith("exit=")) + 1]
        check(shown == ["^C", "exit=255"], f"the terminal shows {shown}")


def send_delete_window(xvfb, window):
    """WM_DELETE_WINDOW, as a window manager sends it for the close button."""
    connection = xdisplay.Display(xvfb.display)
    target = connection.create_resource_object("window", int(window))
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    check(delete in (target.get_wm_protocols() or []), "the window does not take WM_DELETE_WINDOW")
    message = xevent.ClientMessage(window=target, client_type=protocols,
                                   data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    target.send_event(message, event_mask=X.NoEventMask)
    connection.sync()
    connection.close()


def case_close(program):
    """The close button ends the run as a key would, waiting or drawing."""
    with Xvfb() as xvfb:
        for options in (("--fast",), ()):
            with Run(program, xvfb, *options) as run:
                run.find_window()
                if options:
                    run.wait_until_waiting()
                send_delete_window(xvfb, run.window)
                ends_with_notice(run)


def case_screenshot_failure(program):
    """A screenshot that cannot be written is a warning; the run goes on."""
    with Xvfb() as xvfb, Run(program, xvfb, "--fast") as run:
        run.find_window()
        run.wait_until_waiting()
        os.rmdir(run.directory)  # its working directory is gone
        run.key("Print")
        check(poll(lambda: "screenshot not saved" in run.stderr(), 15),
              f"no warning ({run.describe()})")
        warning = [line for line in run.stderr().splitlines() if "screenshot" in line]
        check(len(warning) == 1, f"the warning is not one line: {warning}")
        check(run.alive_after(0.3), f"the failed screenshot ended the run ({run.describe()})")
        run.key("Escape")
        ends_with_notice(run)
        os.mkdir(run.directory)


def free_display_number():
    return next(n for n in range(200, 400)
                if not os.path.exists(f"/tmp/.X11-unix/X{n}") and
                not os.path.exists(f"/tmp/.X{n}-lock"))


def case_no_display(program):
    """With no display to open, --window ends within a second with a message
    and exit code 1, and never falls into SDL's invisible drivers."""
    base = {key: value for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    for name, extra in (("no DISPLAY or WAYLAND_DISPLAY", {}),
                        ("a display nobody serves", {"DISPLAY": f":{free_display_number()}"}),
                        ("SDL's dummy driver", {"SDL_VIDEODRIVER": "dummy"}),
                        ("SDL's offscreen driver", {"SDL_VIDEODRIVER": "offscreen"})):
        with Run(program, None, "--window", env={**base, **extra}) as run:
            code = run.wait(timeout=5)
            took = run.ended - run.started
            check(code == 1, f"{name}: exit code {code} ({run.describe()})")
            check(took < 1.0, f"{name}: took {took:.2f} s")
            check(run.stdout() == "", f"{name}: standard output {run.stdout()!r}")
            lines = run.stderr().splitlines()
            check(len(lines) == 1 and lines[0].startswith("landform: ") and
                  ("display" in lines[0] or "window" in lines[0]),
                  f"{name}: message {run.stderr()!r}")


if __name__ == "__main__":
    main({
        "picture": case_picture,
        "small-desktop": case_small_desktop,
        "keys": case_keys,
        "paced": case_paced,
        "ctrl-break": case_ctrl_break,
        "signals": case_signals,
        "typed-interrupt": case_typed_interrupt,
        "close": case_close,
        "screenshot-failure": case_screenshot_failure,
        "no-display": case_no_display,
        "lost-display": case_lost_display,
    })
