#!/usr/bin/python3
"""End-to-end tests of the program in a real window under Xvfb: what a person
sees in it, the keys typed into it, the signals sent to it, and how it ends.

A case is a function case_NAME(program) below; CMake makes a test of each."""

import contextlib
import itertools
import os
import random
import re
import resource
import shlex
import signal
import subprocess
import time

# The window harness first: it makes tests/e2e importable.
from harness import (STAGES, STATUS_TEXT_COLOUR, Run, WindowManager, colours_in, heights_growing, notice_lines,
                     picture_from_window, program_environment, reference_palette,
                     screenshot_palette, stage_shown)

from e2e import processes, time_scale
from e2e.checks import Failure, check, poll, wait_until
from e2e.crisp import scaled_evenly
from e2e.driver import cases_in, main
from e2e.environment import without_display
from e2e.images import image_as_ppm, png_header_and_palette, read_ppm
from e2e.tmux import Tmux
from e2e.xvfb import Xvfb, reserve_display

NAME = re.compile(r"landform-12-34-56-78-(\d{8}-\d{6})(-\d+)?\.png$")  # of LANDSCAPE
# The moments a fault is tried at, and how each run is started to meet it:
# paced while the picture grows, fast for the wait for a key.
STAGE_OPTIONS = {"start": (), "generation": (), "shading": (), "waiting": ("--fast",)}
KEY_FLOOD = "abcdefghijklmnopqrstuvwxy" * 40  # 1,000 keys


def reach(run, stage, palette=None):
    """Until the run is at this stage: its window just shown, the heights
    growing (points still unmade), the shading under way (the right part
    not yet shaded; this needs the palette), or waiting for a key."""
    run.find_window()
    if stage == "waiting":
        run.wait_until_waiting()
        return
    if stage == "start":
        return
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        check(run.process.poll() is None, f"the program ended before {stage} ({run.describe()})")
        width, height, rows = run.capture()
        picture = picture_from_window(rows, 0, 0, width, height)
        shown = heights_growing(picture)
        if shown is None:  # every height drawn: the palette tells what came after
            check(palette is not None, f"{stage} went by unseen")
            shown = stage_shown(picture, palette)
        if shown == stage:
            return
        check(STAGES.index(shown) < STAGES.index(stage), f"{stage} went by unseen")
    raise Failure(f"never saw {stage} ({run.describe()})")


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
    its palette."""
    (width, height, depth, kind), _ = png_header_and_palette(path)
    check((width, height, depth, kind) == (1600, 1200, 8, 3),
          f"screenshot is {width} x {height}, depth {depth}, colour type {kind}: "
          "not a paletted 1600 x 1200 PNG")
    _, _, rows = image_as_ppm(path, "-sample", "320x200!")
    return rows, screenshot_palette(path)


def case_picture(program):
    """The window at 4:3, showing the picture that PrtSc saves evenly scaled
    and each picture pixel's own colour at its centre, letterboxed when
    resized; PrtSc never overwrites a file; an extended key ends the run."""
    with Xvfb() as xvfb, Run(program, xvfb, "--fast", "--landscape", LANDSCAPE) as run:
        run.find_window()
        check(run.geometry() == (960, 720), f"window opened at {run.geometry()}, not 960 x 720")
        run.wait_until_waiting()

        # Files already named after this second and the next few stay as they are.
        now = time.time()
        taken = []
        for second in range(-1, 11):
            name = time.strftime("landform-12-34-56-78-%Y%m%d-%H%M%S.png",
                                 time.localtime(now + second))
            with open(os.path.join(run.directory, name), "w") as existing:
                existing.write("not a screenshot")
            taken.append(name)
        path = run.screenshot(taken)
        match = NAME.search(path)
        check(match and match.group(1) + ".png" in [name[21:] for name in taken] and
              match.group(2) == "-1", f"screenshot named {os.path.basename(path)}")
        for name in taken:
            with open(os.path.join(run.directory, name)) as existing:
                check(existing.read() == "not a screenshot", f"{name} was overwritten")
        saved, _ = saved_picture(path)

        width, height, rows = run.capture()
        check((width, height) == (960, 720), f"captured {width} x {height}")
        check(picture_from_window(rows, 0, 0, 960, 720) == saved,
              "the window's picture differs from the screenshot")
        problem = scaled_evenly(rows, 0, 0, 960, 720, saved)
        check(problem is None, f"at 960 x 720: {problem}")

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
        saved, _ = saved_picture(run.screenshot())
        _, _, rows = run.capture()
        check(picture_from_window(rows, 0, 0, 640, 480) == saved,
              "the window's picture differs from the screenshot")
        run.key("Return")
        ends_with_notice(run)


def fullscreen_requests(connection):
    """The _NET_WM_STATE requests the window sent to the root window, as a
    window manager receives them: (action, first property) pairs."""
    from Xlib import X  # pylint: disable=import-outside-toplevel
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
    from Xlib import X, display  # pylint: disable=import-outside-toplevel
    with Xvfb() as xvfb, Run(program, xvfb, "--fast") as run:
        connection = display.Display(xvfb.display)
        connection.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        connection.sync()
        run.find_window()
        run.wait_until_waiting()
        since = run.switches()
        run.key("shift", "ctrl", "alt", "super", "Caps_Lock", "Caps_Lock", "Num_Lock",
                "Scroll_Lock", "Pause", "alt+Return")
        run.still_waiting(since, "a key that is none")
        requests = []

        def asked(count):
            requests.extend(fullscreen_requests(connection))
            return len(requests) >= count

        check(poll(lambda: asked(1), 5) and requests[0] == (1, "_NET_WM_STATE_FULLSCREEN"),
              f"Alt+Enter asked for no full screen: {requests}")
        run.key("alt+Return")
        check(poll(lambda: asked(2), 5) and (0, "_NET_WM_STATE_FULLSCREEN") in requests[1:],
              f"Alt+Enter again did not leave full screen: {requests}")
        run.still_waiting(what="Alt+Enter")
        connection.close()
        run.key("ctrl+c")
        ends_with_notice(run)


def case_paced(program):
    """Paced, the status text is seen while the map grows, and a key then
    cuts the work short: the notice follows at once."""
    with Xvfb() as xvfb:
        status_text = reference_palette(program, xvfb)[STATUS_TEXT_COLOUR]

        def status_text_seen(run):
            """The status line's cells (text row 24 from column 9) show its text."""
            width, height, rows = run.capture()
            top, bottom = 184 * height // 200, 192 * height // 200
            return status_text in colours_in(rows, 64 * width // 320, top, 184 * width // 320,
                                             bottom - top)

        with Run(program, xvfb) as run:
            run.find_window()
            check(poll(lambda: status_text_seen(run), 15, 0.05), "the status text was never seen")
            check(run.process.poll() is None, "the program ended by itself")
            run.key("space")
            sent = run.moment()
            ends_with_notice(run)
            # The shading alone takes 2.7 s at this pace.
            check(run.took(sent) < 1.5, f"the key took {run.took(sent):.2f} s to end the run")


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


def case_ignored_signals(program):
    """A signal ignored at start (as nohup leaves SIGHUP) stays ignored."""
    with Xvfb() as xvfb, Run(program, xvfb, "--fast",
                             ignored=(signal.SIGINT, signal.SIGHUP)) as run:
        run.find_window()
        run.wait_until_waiting()
        os.kill(run.pid, signal.SIGINT)
        os.kill(run.pid, signal.SIGHUP)
        # An ignored signal is dropped as it is sent: it never wakes the program.
        run.still_waiting(what="an ignored signal")
        run.key("Return")
        ends_with_notice(run)


def case_typed_interrupt(program):
    """Ctrl-C typed in the terminal the program was started from, while it
    waits: the terminal shows ^C once, then the run ends with 255."""
    with Xvfb() as xvfb, \
            Tmux("window", 100, 20, env=program_environment(xvfb.environment())) as tmux:
        # A shell that outlives the Ctrl-C to report the exit code (a trap,
        # not an ignored SIGINT, which the program would inherit).
        tmux.start(f"bash --norc --noprofile -c 'trap : INT; {shlex.quote(program)} --fast; "
                   "echo exit=$?'")
        shell = tmux.pane_pid()
        pid = poll(lambda: processes.children(shell), 15)
        check(pid, f"the program did not start: {tmux.screen()!r}")
        pid = pid[0]
        tmux.watch(pid, program)
        check(poll(lambda: xvfb.tool("xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                     check_result=False).returncode == 0, 15),
              f"no window: {tmux.screen()!r}")
        processes.wait_until_waiting(pid)
        tmux.keys("C-c")
        check(poll(lambda: "exit=" in tmux.screen(), 10), f"no exit: {tmux.screen()!r}")
        # With what scrolled away: the pane's end notice pushes the first line off.
        lines = [line for line in tmux.screen(history=True).splitlines() if line.strip()]
        shown = lines[:next(i for i, line in enumerate(lines) if line.startswith("exit=")) + 1]
        check(shown == ["^C", "exit=255"], f"the terminal shows {shown}")


def send_delete_window(xvfb, window):
    """WM_DELETE_WINDOW, as a window manager sends it for the close button."""
    from Xlib import X, display  # pylint: disable=import-outside-toplevel
    from Xlib.protocol import event  # pylint: disable=import-outside-toplevel
    connection = display.Display(xvfb.display)
    target = connection.create_resource_object("window", int(window))
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    check(delete in (target.get_wm_protocols() or []), "the window does not take WM_DELETE_WINDOW")
    message = event.ClientMessage(window=target, client_type=protocols,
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


def case_window_destroyed(program):
    """The window destroyed by another client (as `xdotool windowclose`
    does), while the heights grow or while the run waits, on a bare display
    and under a window manager (which has the window in its frame): the run
    ends within a second as if it was closed, with the notice and exit code
    0, and no word from Xlib."""
    for managed in (False, True):
        with Xvfb() as xvfb, contextlib.ExitStack() as stack:
            manager = stack.enter_context(WindowManager(xvfb)) if managed else None
            for stage in ("generation", "waiting"):
                name = f"{stage}{' under openbox' if managed else ''}"
                with Run(program, xvfb, *STAGE_OPTIONS[stage]) as run:
                    try:
                        reach(run, stage)
                    except Failure as failure:
                        raise Failure(f"{name}: {failure}") from None
                    if manager:
                        check(manager.framed(run.window), f"{name}: the window has no frame")
                    moment = run.moment()
                    xvfb.tool("xdotool", "windowclose", run.window)
                    ends_with_notice(run)
                    check(run.took(moment) < 1, f"{name}: ended {run.took(moment):.2f} s after")
                    check(run.stderr() == "", f"{name}: messages {run.stderr()!r}")
                    check(not run.leftovers(), f"{name}: left processes {run.leftovers()}")


def case_closed_descriptors(program):
    """Standard input, output or error closed at start: PrtSc still saves its
    screenshot (the line that says so goes nowhere, never into the X
    connection, which would take a closed descriptor's number), and a key or
    Ctrl-Break ends the run as usual."""
    with Xvfb() as xvfb:
        for closed, ending in (((0,), "key"), ((1,), "key"), ((2,), "key"),
                               ((0, 1, 2), "key"), ((1, 2), "SIGINT")):
            name = f"descriptors {closed} closed, ended by {ending}"
            with Run(program, xvfb, "--fast", closed=closed) as run:
                run.find_window()
                run.wait_until_waiting()
                run.key("Print")
                check(poll(lambda: len(run.screenshots()) == 1, 15),
                      f"{name}: no screenshot ({run.describe()})")
                run.still_waiting(what=f"PrtSc, {name}")
                if ending == "key":
                    run.key("Return")
                    expected = 0
                else:
                    os.kill(run.pid, signal.SIGINT)
                    expected = 255
                code = run.wait(timeout=10)
                check(code == expected, f"{name}: exit {code} ({run.describe()})")
                check(not run.leftovers(), f"{name}: left processes {run.leftovers()}")


def case_output_refused(program):
    """A whole run with standard output into a full disk or a pipe nobody
    reads (as `landform | true` has it): the notice is lost, but the run
    still ends by the key with exit code 0, never killed by SIGPIPE."""
    with Xvfb() as xvfb:
        for name in processes.UNWRITABLE_OUTPUTS:
            output = processes.unwritable_output(name)
            try:
                with Run(program, xvfb, "--fast", output=output) as run:
                    os.close(output)
                    output = None
                    run.find_window()
                    run.wait_until_waiting()
                    run.key("Return")
                    code = run.wait(timeout=10)
                    check(code == 0, f"{name}: exit {code} ({run.describe()})")
            finally:
                if output is not None:
                    os.close(output)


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
        run.still_waiting(what="the failed screenshot")
        run.key("Escape")
        ends_with_notice(run)
        os.mkdir(run.directory)


def case_screenshot_too_large(program):
    """PrtSc under a file size limit too small for the PNG: a warning that
    says so, no half-written file, and the run goes on."""
    with Xvfb() as xvfb, Run(program, xvfb, "--fast",
                             limits=((resource.RLIMIT_FSIZE, 4096),)) as run:
        run.find_window()
        run.wait_until_waiting()
        run.key("Print")
        check(poll(lambda: "screenshot not saved" in run.stderr(), 15),
              f"no warning ({run.describe()})")
        check(run.stderr().endswith(": File too large\n"), f"warning {run.stderr()!r}")
        check(not run.screenshots(), f"left {run.screenshots()}")
        run.still_waiting(what="the failed screenshot")
        run.key("Escape")
        ends_with_notice(run)


def case_display_refused_reason(program):
    """A display that cannot be opened for a reason of the user's setting
    says which: the video driver asked for and the display it looks for, or
    too few file descriptors allowed. One line, exit code 1."""
    base = without_display("SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")
    with Xvfb() as xvfb:
        for name, extra, limits, expected in (
                ("wayland asked for, with an X display", {"SDL_VIDEODRIVER": "wayland",
                                                         "DISPLAY": xvfb.display}, (),
                 "the video driver 'wayland' named in SDL_VIDEODRIVER finds no Wayland display"),
                ("wayland asked for, no socket", {"SDL_VIDEODRIVER": "wayland",
                                                  "DISPLAY": xvfb.display,
                                                  "XDG_RUNTIME_DIR": "/nonexistent"}, (),
                 "the video driver 'wayland' named in SDL_VIDEODRIVER cannot open the "
                 "Wayland display 'wayland-0'"),
                ("x11 asked for, a display nobody serves", {"SDL_VIDEODRIVER": "x11",
                                                            "DISPLAY": f":{free_display_number()}"},
                 (), "the video driver 'x11' named in SDL_VIDEODRIVER cannot open the X display"),
                ("ulimit -n 6", {"DISPLAY": xvfb.display},
                 ((resource.RLIMIT_NOFILE, 6),),
                 "cannot open the display: too many open files (the limit, ulimit -n, is 6; "
                 "a window needs 8)"),
                # Room for the window, but none for its title or a screenshot.
                ("ulimit -n 7", {"DISPLAY": xvfb.display},
                 ((resource.RLIMIT_NOFILE, 7),),
                 "cannot open the display: too many open files (the limit, ulimit -n, is 7; "
                 "a window needs 8)")):
            if limits and processes.sanitized(program):
                continue  # the sanitizers' runtime fails first, short of descriptors itself
            with Run(program, None, "--window", env={**base, **extra}, limits=limits) as run:
                code = run.wait(timeout=5)
                check(code == 1, f"{name}: exit code {code} ({run.describe()})")
                lines = run.stderr().splitlines()
                check(len(lines) == 1 and
                      lines[0].startswith("landform: no screen to draw on: " + expected),
                      f"{name}: message {run.stderr()!r}")


def case_short_of_address_space(program):
    """Under an address-space limit (ulimit -v) from too small to start to
    enough for OpenGL, with the renderer left to the program and with OpenGL
    asked for: each run shows its picture and ends by a key, or ends with
    203 and its report or a one-line message of its own; never a crash, never
    a library's own text. (The sanitizers reserve more address space than
    any of these limits: there the case has nothing to try.)"""
    if processes.sanitized(program):
        print("sanitizer build: address-space limits do not apply")
        return
    with Xvfb() as xvfb:
        for megabytes, renderer in itertools.product((20, 24, 26, 28, 32, 60, 400, 2000, 5000),
                                                     ("program's", "opengl")):
            name = f"ulimit -v {megabytes} MB, {renderer} renderer"
            env = xvfb.environment()
            if renderer == "opengl":
                env["SDL_RENDER_DRIVER"] = "opengl"
            with Run(program, xvfb, "--fast", software_renderer=False, env=env,
                     limits=((resource.RLIMIT_AS, megabytes << 20),)) as run:
                run.key_at_the_wait_or_end()
                code = run.wait(timeout=10)
                print(f"{name}: exit {code}; {run.stderr()!r}")
                lines = run.stderr().splitlines()
                check(code in (0, 1, 203), f"{name}: exit {code} ({run.describe()})")
                check(all(line.startswith("landform: ") for line in lines),
                      f"{name}: messages {run.stderr()!r}")
                if code == 0:
                    notice_lines(run.stdout())
                elif code == 203:
                    check("Runtime error 203" in run.stdout() or lines == ["landform: out of memory"],
                          f"{name}: no report ({run.describe()})")
                else:
                    check("no screen to draw on" in lines[-1], f"{name}: messages {lines}")


def free_display_number():
    """A display number nobody serves, nor will while this case runs."""
    return reserve_display()


def case_no_display(program):
    """With no display to open, --window ends within a second with a message
    and exit code 1, and never falls into SDL's invisible drivers."""
    base = without_display("SDL_VIDEODRIVER")
    for name, extra in (("no DISPLAY or WAYLAND_DISPLAY", {}),
                        ("a display nobody serves", {"DISPLAY": f":{free_display_number()}"}),
                        ("SDL's dummy driver", {"SDL_VIDEODRIVER": "dummy"}),
                        ("SDL's offscreen driver", {"SDL_VIDEODRIVER": "offscreen"})):
        with Run(program, None, "--window", env={**base, **extra}) as run:
            code = run.wait(timeout=5)
            took = run.took(processes.Moment(run.started, 0.0))
            check(code == 1, f"{name}: exit code {code} ({run.describe()})")
            check(took < 1.0, f"{name}: took {took:.2f} s")
            check(run.stdout() == "", f"{name}: standard output {run.stdout()!r}")
            lines = run.stderr().splitlines()
            check(len(lines) == 1 and lines[0].startswith("landform: ") and
                  ("display" in lines[0] or "window" in lines[0]),
                  f"{name}: message {run.stderr()!r}")


def case_lost_display(program):
    """The X server killed or shut down while the program draws, shades or
    waits: the run ends within a second with a message and exit code 1, no
    hang, no crash."""
    palette = reference_palette(program)
    for stage, number in itertools.product(("generation", "shading", "waiting"),
                                           (signal.SIGKILL, signal.SIGTERM)):
        name = f"{number.name} to the server during {stage}"
        xvfb = Xvfb()
        with xvfb, Run(program, xvfb, *STAGE_OPTIONS[stage]) as run:
            reach(run, stage, palette)
            sent = run.moment()
            xvfb.kill(number)
            code = run.wait(timeout=10)
            check(code == 1, f"{name}: exit {code} ({run.describe()})")
            check(run.took(sent) < 1.0, f"{name}: took {run.took(sent):.2f} s")
            check(run.stderr() == "landform: the connection to the display was lost\n",
                  f"{name}: message {run.stderr()!r}")
            check(run.stdout() == "", f"{name}: standard output {run.stdout()!r}")
            check(not run.leftovers(), f"{name}: left processes {run.leftovers()}")


class StartUpWatch:
    """The program's start-up as the X server sees it, from a connection of
    the test's own: the program's connection (by its pid, through the
    X-Resource extension), its window created and mapped (the root's
    structure events), and its first drawing (the window's pixels)."""

    def __init__(self, xvfb, run):
        from Xlib import X, display  # pylint: disable=import-outside-toplevel
        from Xlib.ext import res  # pylint: disable=import-outside-toplevel
        self.run = run
        self.res = res
        self.x = X
        self.connection = display.Display(xvfb.display)
        check(self.connection.has_extension("X-Resource"), "the X server has no X-Resource")
        self.connection.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.connection.sync()
        self.created = None
        self.mapped = None

    def _events(self):
        while self.connection.pending_events():
            event = self.connection.next_event()
            if event.type == self.x.CreateNotify and self.created is None:
                self.created = event.window
            elif event.type == self.x.MapNotify and self.mapped is None:
                self.mapped = event.window

    def loaded_xlib(self):
        return self.run.reached_display()

    def connected(self):
        # Every client's pid (the only thing asked for), as the server knows it.
        asked = [{"client": 0, "mask": self.res.LocalClientPIDMask}]
        clients = self.connection.res_query_client_ids(asked).ids
        return any(client.value == [self.run.pid] for client in clients)

    def window_created(self):
        self._events()
        return self.created is not None

    def window_mapped(self):
        self._events()
        return self.mapped is not None

    def first_drawing(self):
        """Anything but black in the mapped window: the first frame drawn."""
        from Xlib import error  # pylint: disable=import-outside-toplevel
        if not self.window_mapped():
            return False
        try:
            geometry = self.mapped.get_geometry()
            image = self.mapped.get_image(0, 0, geometry.width, geometry.height, self.x.ZPixmap,
                                          0xFFFFFFFF)
        except error.XError:
            return False
        return any(image.data)

    def cannot(self):
        """Why the start-up will go no further: the program has ended."""
        code = self.run.process.poll()
        return None if code is None else f"the program ended ({self.run.describe()})"

    def close(self):
        self.connection.close()


def case_lost_display_at_launch(program):
    """The X server killed at each point of the program's start-up that the
    server sees (Xlib loaded, before it connects; connected; its window
    created; mapped; the first frame drawn): whatever it was doing, it ends
    at once with a one-line message about the display and exit code 1. Each
    point is waited for as it comes, not by the clock nor by CPU time; a
    program that ends before the point comes fails the case at once."""
    points = (("Xlib loaded", StartUpWatch.loaded_xlib), ("connected", StartUpWatch.connected),
              ("the window created", StartUpWatch.window_created),
              ("the window mapped", StartUpWatch.window_mapped),
              ("the first frame drawn", StartUpWatch.first_drawing))
    for (point, reached), attempt in itertools.product(points, range(2)):
        name = f"killed once {point} (attempt {attempt + 1})"
        xvfb = Xvfb()
        with xvfb, Run(program, xvfb) as run:
            watch = StartUpWatch(xvfb, run)
            wait_until(lambda: reached(watch), f"{point} ({name})", watch.cannot)
            watch.close()
            xvfb.kill(signal.SIGKILL)
            sent = run.moment()
            code = run.wait(timeout=10)
            took = run.took(sent)
            lines = run.stderr().splitlines()
            check(code == 1, f"{name}: exit {code} ({run.describe()})")
            check(took < 1.0, f"{name}: took {took:.2f} s")
            check(len(lines) == 1 and lines[0].startswith("landform: ") and "display" in lines[0],
                  f"{name}: message {run.stderr()!r}")
            check(run.stdout() == "", f"{name}: standard output {run.stdout()!r}")


def signals_during(program, stage):
    """SIGINT is Ctrl-Break (^C, exit code 255); SIGTERM and SIGHUP end the
    run by the signal itself. Each acts within a moment at this stage, and
    leaves no window and no process behind."""
    with Xvfb() as xvfb:
        palette = reference_palette(program, xvfb) if stage == "shading" else None
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            name = f"{number.name} during {stage}"
            with Run(program, xvfb, *STAGE_OPTIONS[stage]) as run:
                reach(run, stage, palette)
                sent = run.moment()
                os.kill(run.pid, number)
                code = run.wait(timeout=10)
                took = run.took(sent)
                if number == signal.SIGINT:
                    check(code == 255 and run.stdout() == "^C\n",
                          f"{name}: exit {code} ({run.describe()})")
                else:
                    check(code == -number and run.stdout() == "",
                          f"{name}: exit {code} ({run.describe()})")
                check(took < 1.0, f"{name}: took {took:.2f} s")
                check(run.stderr() == "", f"{name}: messages {run.stderr()!r}")
                check(not run.windows(), f"{name}: windows left {run.windows()}")
                check(not run.leftovers(), f"{name}: left processes {run.leftovers()}")


def case_signals_start(program):
    signals_during(program, "start")


def case_signals_generation(program):
    signals_during(program, "generation")


def case_signals_shading(program):
    signals_during(program, "shading")


def case_signals_waiting(program):
    signals_during(program, "waiting")


def case_frozen_display(program):
    """The X server stops answering (as over a stalled link) while the
    display is being opened, while the heights grow or while the run waits
    for a key: SIGINT still ends the run as Ctrl-Break (^C, exit code 255)
    and SIGTERM by the signal itself, each within 2 s: the ending's second
    on the server, and a second for the case's own steps. The heights are
    watched growing at the real pace; elsewhere the program's times are
    scaled (e2e/time_scale.py), and so is its second."""
    for stage, number in itertools.product(("launch", "generation", "waiting"),
                                           (signal.SIGINT, signal.SIGTERM)):
        name = f"{number.name} on a frozen display at {stage}"
        scale = 1.0 if stage == "generation" else time_scale.SCALE
        xvfb = Xvfb()
        try:
            if stage == "launch":
                xvfb.freeze()
            with Run(program, xvfb, *(("--fast",) if stage == "waiting" else ()),
                     env=time_scale.environment(xvfb.environment(), scale)) as run:
                if stage == "launch":
                    # Inside the connection's setup, which waits on the server.
                    run.held_up()
                else:
                    reach(run, stage)
                    xvfb.freeze()
                    if stage == "generation":
                        run.held_up()  # its next frame waits on the server
                sent = run.moment()
                os.kill(run.pid, number)
                code = run.wait(timeout=10)
                took = run.took(sent)
                print(f"{name}: exit {code} after {took:.3f} s (times at {scale})")
                expected = (255, "^C\n") if number == signal.SIGINT else (-number, "")
                check((code, run.stdout()) == expected, f"{name}: exit {code} ({run.describe()})")
                limit = time_scale.scaled(1.0, scale) + 1.0
                check(took < limit, f"{name}: took {took:.2f} s, expected < {limit:.2f} s")
                check(not run.leftovers(), f"{name}: left processes {run.leftovers()}")
        finally:
            xvfb.process.send_signal(signal.SIGCONT)
            xvfb.stop()


def case_frozen_display_second_signal(program):
    """On a frozen display a second SIGTERM ends the run at once, without
    waiting out the first one's time."""
    with Xvfb() as xvfb:
        try:
            with Run(program, xvfb, "--fast") as run:
                reach(run, "waiting")
                xvfb.freeze()
                os.kill(run.pid, signal.SIGTERM)
                run.held_up()  # the first signal's orderly ending waits on the server
                sent = run.moment()
                os.kill(run.pid, signal.SIGTERM)
                code = run.wait(timeout=10)
                took = run.took(sent)
                print(f"second SIGTERM: exit {code} after {took:.3f} s")
                check(code == -signal.SIGTERM, f"exit {code} ({run.describe()})")
                check(took < 0.3, f"the second signal took {took:.2f} s")
        finally:
            xvfb.process.send_signal(signal.SIGCONT)


def case_key_flood(program):
    """A thousand keys typed while the heights grow: the first cuts the work
    short and ends the run with the notice, once; the rest go with the
    program."""
    with Xvfb() as xvfb, Run(program, xvfb) as run:
        reach(run, "generation")
        run.focus()
        typist = subprocess.Popen(["xdotool", "type", "--delay", "1", KEY_FLOOD],
                                  env=xvfb.environment(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            sent = run.moment()
            ends_with_notice(run)
            check(run.took(sent) < 1.5, f"the keys took {run.took(sent):.2f} s to end the run")
            check(run.stderr() == "", f"messages {run.stderr()!r}")
            check(not run.leftovers(), f"left processes {run.leftovers()}")
        finally:
            processes.stop(typist)


def shows_letterboxed(rows, width, height):
    """The window's rows show a 4:3 picture centred between black bars, its
    outermost pixels (drawn first) lit."""
    picture_width = min(width, height * 4 // 3)
    picture_height = picture_width * 3 // 4
    left, top = (width - picture_width) // 2, (height - picture_height) // 2
    outside = colours_in(rows, 0, 0, left, height) | \
        colours_in(rows, left + picture_width, 0, width - left - picture_width, height) | \
        colours_in(rows, 0, 0, width, top) | \
        colours_in(rows, 0, top + picture_height, width, height - top - picture_height)
    border = colours_in(rows, left, top, picture_width, 1) | \
        colours_in(rows, left, top + picture_height - 1, picture_width, 1) | \
        colours_in(rows, left, top, 1, picture_height) | \
        colours_in(rows, left + picture_width - 1, top, 1, picture_height)
    return outside <= {(0, 0, 0)} and (0, 0, 0) not in border


def case_resizes(program):
    """The window resized 100 times while the heights grow, to sizes large
    and small: once it settles at 800 x 480 it shows a 4:3 picture between
    black bars, and the finished picture is the one PrtSc saves, evenly
    scaled."""
    from Xlib import display  # pylint: disable=import-outside-toplevel
    with Xvfb() as xvfb:
        palette = reference_palette(program, xvfb)
        with Run(program, xvfb) as run:
            reach(run, "generation")
            connection = display.Display(xvfb.display)
            try:
                target = connection.create_resource_object("window", int(run.window))
                sizes = random.Random(5)
                for _ in range(100):
                    target.configure(width=sizes.randrange(100, 1280),
                                     height=sizes.randrange(60, 1024))
                    connection.sync()
                    time.sleep(0.005)
                target.configure(width=800, height=480)
                connection.sync()
            finally:
                connection.close()

            def letterboxed():
                if run.geometry() != (800, 480):
                    return None
                width, height, rows = run.capture()
                return (width, height) == (800, 480) and \
                    shows_letterboxed(rows, 800, 480) and \
                    stage_shown(picture_from_window(rows, 80, 0, 640, 480), palette)

            stage = poll(letterboxed, 15, 0.05)
            check(stage, f"no 4:3 picture between black bars after the resizes "
                         f"({run.describe()})")
            check(stage != "done", "the resizes outlasted the drawing")
            run.wait_until_waiting()
            saved, _ = saved_picture(run.screenshot())
            width, height, rows = run.capture()
            check((width, height) == (800, 480) and shows_letterboxed(rows, 800, 480),
                  f"the finished picture at {width} x {height} is not 4:3 between black bars")
            check(picture_from_window(rows, 80, 0, 640, 480) == saved,
                  "the window's picture differs from the screenshot")
            problem = scaled_evenly(rows, 80, 0, 640, 480, saved)
            check(problem is None, f"at 800 x 480: {problem}")
            run.key("Escape")
            ends_with_notice(run)



def shows_saved_evenly(run, width, height):
    """The window resized to width x height shows the finished picture that
    PrtSc saves, evenly scaled, each picture pixel's colour at its centre."""
    run.xvfb.tool("xdotool", "windowsize", run.window, str(width), str(height))
    check(poll(lambda: run.geometry() == (width, height), 10),
          f"the window did not take {width} x {height}")
    saved, _ = saved_picture(run.screenshot())
    picture_width = min(width, (height * 4 + 1) // 3)
    picture_height = min(height, (picture_width * 3 + 2) // 4)
    left, top = (width - picture_width) // 2, (height - picture_height) // 2

    def shown():
        _, _, rows = run.capture()
        return picture_from_window(rows, left, top, picture_width, picture_height) == saved \
            and rows

    rows = poll(shown, 10, 0.1)
    check(rows, f"at {width} x {height} the window's picture differs from the screenshot")
    problem = scaled_evenly(rows, left, top, picture_width, picture_height, saved)
    check(problem is None, f"at {width} x {height}: {problem}")


def case_renderer_of_its_own(program):
    """With no renderer named in the environment, under Xvfb (no GPU) the
    window draws into its own surface: one thread, little memory, the picture
    evenly scaled at a size of no whole multiple (1000 x 750)."""
    with Xvfb() as xvfb, Run(program, xvfb, "--fast", software_renderer=False) as run:
        run.find_window()
        run.wait_until_waiting()
        threads = int(processes.status_field(run.pid, "Threads"))
        resident = int(processes.status_field(run.pid, "VmHWM")) // 1024
        check(threads == 1, f"{threads} threads: the OpenGL renderer was used")
        check(resident < 40, f"{resident} MB resident")
        shows_saved_evenly(run, 1000, 750)
        run.key("space")
        ends_with_notice(run)


def case_opengl_renderer(program):
    """The OpenGL renderer, named in the environment, is used as it is (here
    on the software rasteriser) and scales the picture the same way."""
    with Xvfb() as xvfb:
        env = {**xvfb.environment(), "SDL_RENDER_DRIVER": "opengl"}
        # Under the sanitizers: the GL driver leaks a little of its own, and
        # SDL unloads it before the leaks are counted, so it cannot be named.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        with Run(program, xvfb, "--fast", software_renderer=False, env=env) as run:
            run.find_window()
            run.wait_until_waiting()
            threads = int(processes.status_field(run.pid, "Threads"))
            check(threads > 1, f"{threads} thread: the OpenGL renderer was not used")
            shows_saved_evenly(run, 1000, 750)
            run.key("space")
            ends_with_notice(run)


def case_icon(program):
    """The window's icon is the landscape icon the program is installed
    with, 128 x 128."""
    from Xlib import display  # pylint: disable=import-outside-toplevel
    icon = os.path.join(os.path.dirname(os.path.realpath(program)), "landform.png")
    width, height, rows = image_as_ppm(icon)
    with Xvfb() as xvfb, Run(program, xvfb, "--fast") as run:
        run.find_window()
        connection = display.Display(xvfb.display)
        try:
            window = connection.create_resource_object("window", int(run.window))
            found = window.get_full_property(connection.intern_atom("_NET_WM_ICON"), 0)
        finally:
            connection.close()
        check(found is not None, "the window has no _NET_WM_ICON")
        values = list(found.value)
        check(values[:2] == [width, height], f"icon of {values[:2]}, not {width} x {height}")
        argb = [0xFF000000 | row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]
                for row in rows for x in range(width)]
        check(values[2:2 + width * height] == argb, "the icon is not the installed one")
        run.key("space")
        ends_with_notice(run)


def case_screenshot_keys(program):
    """PrtSc with Shift or Ctrl saves a screenshot too, and is no key to the
    program: on a bare display, and under openbox, which keeps PrtSc alone
    for a screenshot tool of its own (and Alt+PrtSc)."""
    for managed in (False, True):
        with Xvfb() as xvfb, contextlib.ExitStack() as stack:
            if managed:
                stack.enter_context(WindowManager(xvfb))
            where = " under openbox" if managed else ""
            with Run(program, xvfb, "--fast") as run:
                run.find_window()
                run.wait_until_waiting()
                for count, key in enumerate(("shift+Print", "ctrl+Print"), start=1):
                    run.key(key)
                    check(poll(lambda n=count: len(run.screenshots()) == n and
                               run.stderr().count("screenshot saved") == n, 15),
                          f"{key}{where} saved no screenshot ({run.describe()})")
                run.still_waiting(what=f"a screenshot key{where}")
                run.key("space")
                ends_with_notice(run)



def case_missing_sdl(program):
    """Without SDL no window can be opened, and the program says so: here a
    copy of the program beside a window module that needs a library that is
    not there, as an installation without SDL has it."""
    import shutil  # pylint: disable=import-outside-toplevel
    import tempfile  # pylint: disable=import-outside-toplevel
    folder = tempfile.mkdtemp(prefix="landform-no-sdl-")
    try:
        copy = os.path.join(folder, "landform")
        shutil.copy(program, copy)
        source = os.path.join(folder, "stub.c")
        with open(source, "w") as stub:
            stub.write("int LandformStub(void) { return 0; }\n")
        library = "libSDL2-absent.so.0"
        for command in (["cc", "-shared", "-fPIC", f"-Wl,-soname,{library}", "-o",
                         os.path.join(folder, library), source],
                        ["cc", "-shared", "-fPIC", "-o", os.path.join(folder, "landform-window.so"),
                         source, "-L", folder, "-Wl,--no-as-needed", f"-l:{library}"]):
            built = subprocess.run(command, capture_output=True, text=True)
            check(built.returncode == 0, f"{command[0]} failed: {built.stderr}")
        os.unlink(os.path.join(folder, library))
        expected = "SDL 2 is not installed, so no window can be opened (libSDL2-absent.so.0: "
        with Xvfb() as xvfb:
            for options in (["--window"], []):  # and no terminal to fall back on
                result = subprocess.run([copy, *options], env=xvfb.environment(),
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        text=True, timeout=20)
                check(result.returncode == 1, f"{options}: exit {result.returncode}, "
                                              f"{result.stderr!r}")
                check(result.stderr.startswith("landform: no screen to draw on: " + expected),
                      f"{options}: message {result.stderr!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)



def case_libraries_loaded(program):
    """SDL and Xlib are loaded for a window only: --help, --version and a run
    in the terminal load neither (the dynamic loader's own account)."""
    import glob  # pylint: disable=import-outside-toplevel
    import tempfile  # pylint: disable=import-outside-toplevel

    def loaded(folder):
        text = ""
        for path in glob.glob(os.path.join(folder, "ld.*")):
            with open(path, errors="replace") as account:
                text += account.read()
        return {name for name in ("libSDL2", "libX11.so") if name in text}

    with Xvfb() as xvfb, tempfile.TemporaryDirectory() as folder:
        for options in (["--help"], ["--version"]):
            trace = os.path.join(folder, options[0].strip("-"))
            os.mkdir(trace)
            env = {**xvfb.environment(), "LD_DEBUG": "libs",
                   "LD_DEBUG_OUTPUT": os.path.join(trace, "ld")}
            result = subprocess.run([program, *options], env=env, capture_output=True,
                                    timeout=20)
            check(result.returncode == 0, f"{options} ended with {result.returncode}")
            check(not loaded(trace), f"{options} loaded {loaded(trace)}")

        trace = os.path.join(folder, "terminal")
        os.mkdir(trace)
        with Tmux("libraries", env=xvfb.environment()) as tmux:
            tmux.start(f"LD_DEBUG=libs LD_DEBUG_OUTPUT={shlex.quote(trace)}/ld "
                       f"{shlex.quote(program)} --terminal --fast; echo exit=$?",
                       env={"TERM": "xterm-256color"})
            # The picture is half blocks (the status text goes once shading covers it).
            check(poll(lambda: "\u2584" in tmux.screen(), 15),
                  f"no picture in the terminal: {tmux.screen()!r}")
            tmux.keys("x")
            check(tmux.shell_line("exit", 15, "the run to end") == "0", "the run failed")
        check(not loaded(trace), f"the terminal screen loaded {loaded(trace)}")

        trace = os.path.join(folder, "window")
        os.mkdir(trace)
        with Run(program, xvfb, "--fast", env={**xvfb.environment(), "LD_DEBUG": "libs",
                                              "LD_DEBUG_OUTPUT": os.path.join(trace, "ld")}) as run:
            run.find_window()
            run.wait_until_waiting()
            run.key("space")
            ends_with_notice(run)
        check(loaded(trace) == {"libSDL2", "libX11.so"}, f"the window loaded {loaded(trace)}")


# Keeping a landscape: its name in the title and the screenshot, grown again.

LANDSCAPE = "12:34:56.78"
LANDSCAPE_NAME = re.compile(r"\d\d:\d\d:\d\d\.\d\d")


class Kept:
    """What one run showed of its landscape: the window's title once it
    names one, and the screenshot PrtSc saved once the run waited for its key
    (its file name, bytes and texts). Fast, or paced with the program's times
    at paced_at."""

    def __init__(self, program, xvfb, *options, keep_in=None, paced_at=None):
        import shutil  # pylint: disable=import-outside-toplevel
        from e2e.images import png_texts  # pylint: disable=import-outside-toplevel

        speed = ("--fast",) if paced_at is None else ()
        env = time_scale.environment(xvfb.environment(), paced_at or 1.0)
        with Run(program, xvfb, *speed, *options, env=env) as run:
            run.find_window()

            def named():
                title = xvfb.tool("xdotool", "getwindowname", run.window).stdout.strip()
                return title if title != "Landform" else None

            self.title = poll(named, 15)
            check(self.title, f"the window's title names no landscape ({run.describe()})")
            run.wait_until_waiting()
            path = run.screenshot()
            self.name = os.path.basename(path)
            with open(path, "rb") as png:
                self.png = png.read()
            self.texts = png_texts(path)
            if keep_in:
                self.path = shutil.copy(path, keep_in)
            run.key("space")
            ends_with_notice(run)


def case_landscape_kept(program):
    """--landscape NAME names the landscape in the title, the screenshot's
    file name and its PNG text; a second run of the name, paced with the
    program's times scaled, and a run of the screenshot given back save the
    same PNG byte for byte."""
    import tempfile  # pylint: disable=import-outside-toplevel

    with Xvfb() as xvfb, tempfile.TemporaryDirectory() as kept:
        first = Kept(program, xvfb, "--landscape", LANDSCAPE, keep_in=kept)
        check(first.title == f"Landform {LANDSCAPE}", f"window title {first.title!r}")
        check(re.fullmatch(r"landform-12-34-56-78-\d{8}-\d{6}\.png", first.name),
              f"screenshot named {first.name}")
        check(first.texts == {"Landscape": LANDSCAPE}, f"screenshot texts {first.texts}")
        again = Kept(program, xvfb, "--landscape", LANDSCAPE, paced_at=time_scale.SCALE)
        check(again.png == first.png, "a paced run at a time scale saved another screenshot")
        shot = Kept(program, xvfb, "--landscape", first.path)
        check(shot.title == first.title, f"the screenshot's run is titled {shot.title!r}")
        check(shot.png == first.png, "the screenshot given back grew another picture")


def case_landscape_of_a_plain_run(program):
    """A run without the option names the landscape the clock chose, and that
    name grows the same picture again."""
    with Xvfb() as xvfb:
        first = Kept(program, xvfb)
        name = first.title[len("Landform "):]
        check(first.title.startswith("Landform ") and LANDSCAPE_NAME.fullmatch(name),
              f"window title {first.title!r}")
        check(first.texts == {"Landscape": name}, f"title {name}, screenshot texts {first.texts}")
        check(first.name.startswith("landform-" + re.sub(r"[:.]", "-", name) + "-"),
              f"{name}'s screenshot named {first.name}")
        again = Kept(program, xvfb, "--landscape", name)
        check(again.png == first.png, f"{name} grown again saved another picture")


def case_saved_as_prtsc(program):
    """--save writes the bytes PrtSc saves of the same landscape: in the
    window, once the run waits for its key, and with no screen at all, no
    display and no terminal."""
    import tempfile  # pylint: disable=import-outside-toplevel

    with Xvfb() as xvfb, tempfile.TemporaryDirectory() as folder:
        in_window = os.path.join(folder, "window.png")
        shown = Kept(program, xvfb, "--landscape", LANDSCAPE, "--save", in_window)
        unattended = os.path.join(folder, "none.png")
        result = subprocess.run([program, "--save", unattended, "--screen=none",
                                 "--landscape", LANDSCAPE], env=without_display("TERM"), stdin=subprocess.DEVNULL,
                                capture_output=True, start_new_session=True, timeout=20,
                                check=False)
        check(result.returncode == 0 and not result.stdout and not result.stderr,
              f"--screen=none ended with {result.returncode}, said {result.stderr!r}")
        for path in (in_window, unattended):
            with open(path, "rb") as png:
                check(png.read() == shown.png,
                      f"{os.path.basename(path)} differs from PrtSc's {shown.name}")


# A slideshow: --again.

SLIDESHOW = ("12:34:56.78", "12:34:56.79", "12:34:56.80", "12:34:56.81", "12:34:56.82",
             "12:34:56.83", "12:34:56.84", "12:34:56.85")


def unattended_picture(program, name, folder):
    """The picture of landscape name as --save saves it with no screen."""
    path = os.path.join(folder, f"{name.replace(':', '-')}.png")
    result = subprocess.run([program, "--screen=none", "--landscape", name, "--save", path],
                            env=without_display("TERM"), stdin=subprocess.DEVNULL, capture_output=True,
                            start_new_session=True, timeout=20, check=False)
    check(result.returncode == 0, f"--save of {name} failed: {result.stderr!r}")
    return saved_picture(path)[0]


def in_pause(pid):
    """The program sleeps in a slideshow's pause: its poll on the display and
    its signal wake-up with a time limit, nothing unread on the display."""
    arguments = processes.poll_arguments(pid)
    info = processes.stat(pid)
    return (arguments is not None and arguments[0] == 2 and arguments[1] > 0 and
            info is not None and info.state == "S" and
            all(processes.unread(pid, fd) == 0 for fd in processes.key_wait_descriptors(pid) or
                ()))


def case_slideshow(program):
    """--again 1 with a name: the landscapes of that name and the next ones
    in order, each titled with its name while it grows, each finished
    picture the one that name grows (what --save saves of it) and shown for
    its pause; a key in a pause ends the run with the notice. A picture is
    judged only when the program is in that landscape's pause both before
    and after it is captured; one the test was too slow for is passed by."""
    import tempfile  # pylint: disable=import-outside-toplevel

    with Xvfb() as xvfb, tempfile.TemporaryDirectory() as folder, \
            Run(program, xvfb, "--fast", "--again", "1", "--landscape", SLIDESHOW[0]) as run:
        run.find_window()
        references = {}
        titles, judged = [], []

        def title():
            return xvfb.tool("xdotool", "getwindowname", run.window).stdout.strip()

        def paused():
            shown = title()
            if shown.startswith("Landform ") and shown not in titles:
                titles.append(shown)
            return shown if in_pause(run.pid) and shown != (judged or [None])[-1] else None

        while len(judged) < 3:
            check(len(titles) < len(SLIDESHOW), f"judged only {judged} of {titles}")
            shown = poll(paused, 30, 0.01)
            check(shown, f"no pause after {titles} ({run.describe()})")
            name = shown[len("Landform "):]
            if name not in references:
                references[name] = unattended_picture(program, name, folder)
            _, _, rows = run.capture()
            if not (in_pause(run.pid) and title() == shown):
                titles.append(f"(passed by {name})")
                continue
            check(picture_from_window(rows, 0, 0, 960, 720) == references[name],
                  f"the window's picture of {name} in its pause is not {name}'s")
            judged.append(shown)
        names = [t[len("Landform "):] for t in titles if t.startswith("Landform ")]
        check(names == list(SLIDESHOW[:len(names)]),
              f"the landscapes came as {names}, not in the order of their names")
        run.key("space")
        ends_with_notice(run)


# A screensaver: the picture in a window it is handed, or in the root window.

def saver_paused(pid):
    """The screensaver sleeps in its pause: its poll on the display alone,
    with a time limit, nothing unread there."""
    arguments = processes.poll_arguments(pid)
    info = processes.stat(pid)
    if arguments is None or arguments[0] != 1 or arguments[1] <= 0 or info is None or \
            info.state != "S":
        return False
    call = processes.syscall(pid)
    entries = processes._memory(pid, int(call[1], 16), 8)  # pylint: disable=protected-access
    return entries is not None and processes.unread(pid, int.from_bytes(entries[:4], "little",
                                                                        signed=True)) == 0


def case_screensaver(program):
    """--window-id ID, XSCREENSAVER_WINDOW and --root: the picture fills the
    window at 4:3 between black bars, crisp and evenly scaled, each picture
    pixel the one --save saves of the landscape; nothing but exposures and
    its structure is asked of the window (no keyboard, no pointer), keys
    typed there do nothing; SIGTERM in the pause ends the run within 0.2 s,
    and so it does while the picture grows."""
    import tempfile  # pylint: disable=import-outside-toplevel
    from Xlib import X, display as xdisplay  # pylint: disable=import-outside-toplevel

    with Xvfb() as xvfb, tempfile.TemporaryDirectory() as folder:
        reference = unattended_picture(program, LANDSCAPE, folder)
        connection = xdisplay.Display(xvfb.display)
        screen = connection.screen()
        window = screen.root.create_window(0, 0, 800, 500, 0, screen.root_depth,
                                           X.InputOutput, X.CopyFromParent,
                                           background_pixel=screen.white_pixel,
                                           event_mask=X.ExposureMask)
        window.map()
        connection.sync()
        ways = (("--window-id", ("--window-id", hex(window.id)), {}, window.id, (800, 500)),
                ("XSCREENSAVER_WINDOW", (), {"XSCREENSAVER_WINDOW": hex(window.id)}, window.id,
                 (800, 500)),
                ("--root", ("-root",), {}, screen.root.id, (1280, 1024)))
        for what, options, env, target, (width, height) in ways:
            if target == screen.root.id:
                window.unmap()  # the whole root in sight
                connection.sync()
            run = subprocess.Popen([program, "--fast", "--again", "30", "--landscape", LANDSCAPE,
                                    *options], env={**xvfb.environment(), **env},
                                   stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
            try:
                check(poll(lambda: saver_paused(run.pid) or run.poll() is not None, 30, 0.01)
                      and run.poll() is None,
                      f"{what}: the picture never finished ({run.poll()}, "
                      f"{run.stderr.read() if run.poll() is not None else ''})")
                captured = subprocess.run(["import", "-window", hex(target), "-depth", "8",
                                           "ppm:-"], env=xvfb.environment(),
                                          capture_output=True, timeout=20, check=True)
                _, _, rows = read_ppm(captured.stdout)
                picture_width = min(width, (height * 4 + 1) // 3)
                picture_height = min(height, (picture_width * 3 + 2) // 4)
                left, top = (width - picture_width) // 2, (height - picture_height) // 2
                check(picture_from_window(rows, left, top, picture_width, picture_height) ==
                      reference, f"{what}: the picture is not {LANDSCAPE}'s")
                problem = scaled_evenly(rows, left, top, picture_width, picture_height,
                                        reference)
                check(problem is None, f"{what}: {problem}")
                bars = colours_in(rows, 0, 0, left, height) if left else \
                    colours_in(rows, 0, 0, width, top)
                check(bars == {(0, 0, 0)}, f"{what}: the bars are {bars}, not black")
                masks = connection.create_resource_object("window", target).get_attributes()
                if target == window.id:
                    check(masks.all_event_masks == X.ExposureMask | X.StructureNotifyMask,
                          f"{what}: the window's clients ask it for {masks.all_event_masks:#x}")
                    switches = processes.context_switches(run.pid)
                    xvfb.tool("xdotool", "key", "--window", hex(target), "a", "Escape")
                    check(saver_paused(run.pid) and run.poll() is None,
                          f"{what}: keys typed in the window reached the run")
                    check((processes.context_switches(run.pid) or 0) == switches,
                          f"{what}: keys typed in the window woke the run")
                moment = processes.moment(run.pid)
                run.send_signal(signal.SIGTERM)
                code, end = processes.end_of(run, 5)
                check(code == -signal.SIGTERM, f"{what}: ended with {code} after SIGTERM")
                took = processes.took(moment, end)
                check(took < 0.2, f"{what}: SIGTERM took {took:.3f} s to end the run")
            finally:
                processes.stop(run)

        # While the picture grows, paced.
        window.map()
        connection.sync()
        run = subprocess.Popen([program, "--window-id", hex(window.id)],
                               env=xvfb.environment(), stdin=subprocess.DEVNULL)
        try:
            processes.wait_until_run_for(run.pid, 0.05)
            moment = processes.moment(run.pid)
            run.send_signal(signal.SIGTERM)
            code, end = processes.end_of(run, 5)
            check(code == -signal.SIGTERM and processes.took(moment, end) < 0.2,
                  f"SIGTERM while growing: ended with {code} in "
                  f"{processes.took(moment, end):.3f} s")
        finally:
            processes.stop(run)


if __name__ == "__main__":
    raise SystemExit(main(cases_in(globals())))
