#!/usr/bin/python3
"""End-to-end runs of the window on what a fault hunt found: text from
outside in its messages, errors about windows that are not the program's,
an 8-bit display, and shortage of address space at every step of setting
up. A case is a function case_NAME(program) below; CMake makes a test of
each."""

import os
import sys

# The window harness first: it makes tests/e2e importable.
from harness import Run  # noqa: E402

from e2e.checks import check  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402

# Sets the terminal's title and turns its text red, were it written raw.
HOSTILE = "\x1b]0;PWNED\x07\x1b[31m"
HOSTILE_SHOWN = "\\x1b]0;PWNED\\x07\\x1b[31m"


def without_display():
    return {key: value for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}


def case_control_characters_escaped(program):
    """Control characters in the environment or the arguments never reach
    the terminal through a message: each is shown escaped."""
    for name, options, extra, status in (
            ("DISPLAY", ("--window",), {"DISPLAY": HOSTILE + ":99"}, 1),
            ("SDL_VIDEODRIVER", ("--window",), {"SDL_VIDEODRIVER": HOSTILE + "x11",
                                               "DISPLAY": ":99"}, 1),
            ("WAYLAND_DISPLAY", ("--window",), {"SDL_VIDEODRIVER": "wayland",
                                               "XDG_RUNTIME_DIR": "/nonexistent",
                                               "WAYLAND_DISPLAY": HOSTILE + "w"}, 1),
            ("an unknown option", ("--" + HOSTILE,), {}, 2)):
        with Run(program, None, *options, env={**without_display(), **extra}) as run:
            code = run.wait(timeout=10)
            message = run.stderr()
            check(code == status, f"{name}: exit code {code}, expected {status} ({run.describe()})")
            check("\x1b" not in message and "\x07" not in message,
                  f"{name}: control characters in {message!r}")
            check(HOSTILE_SHOWN in message, f"{name}: not shown escaped in {message!r}")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals())))
