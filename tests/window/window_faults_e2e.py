#!/usr/bin/python3
"""End-to-end runs of the window on what a fault hunt found: text from
outside in its messages, errors about windows that are not the program's,
an 8-bit display, and shortage of address space at every step of setting
up. A case is a function case_NAME(program) below; CMake makes a test of
each."""

import os
import resource
import sys
import tempfile

# The window harness first: it makes tests/e2e importable.
from harness import Run, notice_lines, program_environment  # noqa: E402

from e2e import environment, processes  # noqa: E402
from e2e.checks import check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.tmux import Tmux  # noqa: E402
from e2e.xvfb import Xvfb, reserve_display  # noqa: E402

# Sets the terminal's title and turns its text red, were it written raw.
HOSTILE = "\x1b]0;PWNED\x07\x1b[31m"
HOSTILE_SHOWN = "\\x1b]0;PWNED\\x07\\x1b[31m"


def without_display():
    return environment.without_display("SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")


def case_control_characters_escaped(program):
    """Control characters in the environment or the arguments never reach
    the terminal through a message: each is shown escaped. The display they
    name is one of the case's own that no server serves."""
    nowhere = f":{reserve_display()}"
    for name, options, extra, status in (
            ("DISPLAY", ("--window",), {"DISPLAY": HOSTILE + nowhere}, 1),
            ("SDL_VIDEODRIVER", ("--window",), {"SDL_VIDEODRIVER": HOSTILE + "x11",
                                               "DISPLAY": nowhere}, 1),
            ("WAYLAND_DISPLAY", ("--window",), {"SDL_VIDEODRIVER": "wayland",
                                               "XDG_RUNTIME_DIR": "/nonexistent",
                                               "WAYLAND_DISPLAY": HOSTILE + "w"}, 1),
            ("an unknown option", ("--" + HOSTILE,), {}, 2),
            ("a colour option", ("--colour=" + HOSTILE,), {}, 2),
            ("LANDFORM_TIME_SCALE", (), {"LANDFORM_TIME_SCALE": "0.5" + HOSTILE}, 2)):
        with Run(program, None, *options, env={**without_display(), **extra}) as run:
            code = run.wait(timeout=10)
            message = run.stderr()
            check(code == status, f"{name}: exit code {code}, expected {status} ({run.describe()})")
            check("\x1b" not in message and "\x07" not in message,
                  f"{name}: control characters in {message!r}")
            check(HOSTILE_SHOWN in message, f"{name}: not shown escaped in {message!r}")


def refused_request_about_another_window(xvfb, window):
    """Makes the program ask the display about a window that no longer
    exists, as a drag and drop from a client that has just gone does: an
    XdndEnter whose source window was destroyed, with more types than the
    message holds, so that SDL reads the source's type list and the display
    refuses with BadWindow. Returns once the program has answered a ping
    sent after it, so has taken the drag in."""
    from Xlib import X, display  # pylint: disable=import-outside-toplevel
    from Xlib.protocol import event  # pylint: disable=import-outside-toplevel
    connection = display.Display(xvfb.display)
    root = connection.screen().root
    gone = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    gone.destroy()
    connection.sync()
    target = connection.create_resource_object("window", int(window))
    protocols = connection.intern_atom("WM_PROTOCOLS")
    ping = connection.intern_atom("_NET_WM_PING")
    check(ping in (target.get_wm_protocols() or []), "the window does not answer pings")
    enter = connection.intern_atom("XdndEnter")
    target.send_event(event.ClientMessage(window=target, client_type=enter,
                                          data=(32, [gone.id, 1 | (5 << 24), 0, 0, 0])),
                      event_mask=X.NoEventMask)
    # The answer to a ping goes to the root window.
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    token = 4242
    target.send_event(event.ClientMessage(window=target, client_type=protocols,
                                          data=(32, [ping, token, int(window), 0, 0])),
                      event_mask=X.NoEventMask)
    connection.flush()

    def answered():
        while connection.pending_events():
            got = connection.next_event()
            if got.type == X.ClientMessage and got.client_type == protocols and \
                    got.data[1][0] == ping and got.data[1][1] == token:
                return True
        return None
    try:
        wait_for(answered, 10, "the program to answer the ping")
    finally:
        connection.close()


def case_other_clients_windows(program):
    """A request refused about another client's window is not the program's
    window destroyed: the run goes on, waiting or drawing, and a key ends it."""
    with Xvfb() as xvfb:
        for options in (("--fast",), ()):
            with Run(program, xvfb, *options) as run:
                run.find_window()
                if options:
                    run.wait_until_waiting()
                refused_request_about_another_window(xvfb, run.window)
                # Waiting again, not ended as if its window had gone.
                run.wait_until_waiting()
                run.key("Return")
                code = run.wait(timeout=10)
                check(code == 0, f"exit code {code} ({run.describe()})")
                notice_lines(run.stdout())
                check(run.stderr() == "", f"messages {run.stderr()!r}")


EIGHT_BIT = "the display has 8-bit colour, which the window cannot draw on"


def case_eight_bit_display(program):
    """An 8-bit display: --window says the window cannot draw on it and ends
    with 1; without --window the reason goes to standard error and the
    picture to the terminal."""
    with Xvfb(640, 480, depth=8) as xvfb:
        with Run(program, xvfb, "--window", "--fast") as run:
            code = run.wait(timeout=10)
            check(code == 1, f"--window: exit code {code} ({run.describe()})")
            check(run.stderr().startswith("landform: no screen to draw on: " + EIGHT_BIT),
                  f"--window: message {run.stderr()!r}")
        with Tmux("e2e-eight-bit", env=program_environment(xvfb.environment())) as tmux, \
                tempfile.TemporaryDirectory(prefix="landform-8-bit-") as directory:
            errors = os.path.join(directory, "stderr")
            tmux.start(f"exec {program} --fast 2>{errors}")
            pid = tmux.pane_pid()
            tmux.watch(pid, program)
            processes.wait_until_waiting(pid)
            check(tmux.value("alternate_on") == "1", "the picture is not in the terminal")
            tmux.keys("x")
            code = tmux.exit_status(10)
            with open(errors) as file:
                said = file.read()
            check(code == 0, f"in the terminal: exit code {code}; {said!r}")
            check(said.startswith("landform: " + EIGHT_BIT) and said.rstrip().endswith("drawing in the terminal")
                  and said.count("\n") == 1, f"in the terminal: said {said!r}")


def case_short_of_address_space_sweep(program):
    """Under every address-space limit (ulimit -v) from too small to load the
    window's libraries to enough for the window, in steps of half a
    megabyte: the run shows its picture and ends by a key, or ends with 203
    and `landform: out of memory` (or the runtime's report, when only the
    landscape's grids do not fit); never a library's abort (134), never
    a library's own words. (The sanitizers reserve more address space than
    any of these limits: there the case has nothing to try.)"""
    if processes.sanitized(program):
        print("sanitizer build: address-space limits do not apply")
        return
    ends = {}
    with Xvfb() as xvfb:
        for kilobytes in range(20000, 36001, 500):
            with Run(program, xvfb, "--fast", "--window", software_renderer=False,
                     limits=((resource.RLIMIT_AS, kilobytes << 10),)) as run:
                run.key_at_the_wait_or_end()
                code = run.wait(timeout=10)
                name = f"ulimit -v {kilobytes}"
                ends.setdefault(code, []).append(kilobytes)
                check(code in (0, 203), f"{name}: exit {code} ({run.describe()})")
                if code == 203:
                    check(run.stderr() == "landform: out of memory\n" or
                          (run.stderr() == "" and "Runtime error 203" in run.stdout()),
                          f"{name}: no report ({run.describe()})")
                else:
                    check(run.stderr() == "", f"{name}: messages {run.stderr()!r}")
                    notice_lines(run.stdout())
    print(", ".join(f"exit {code}: {min(limits)}-{max(limits)} KB"
                    for code, limits in sorted(ends.items())))
    check(0 in ends, "no limit was enough for the window")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals())))
