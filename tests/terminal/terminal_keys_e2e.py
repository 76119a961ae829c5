#!/usr/bin/python3
"""End-to-end runs of landform in a real terminal, tmux on a private server:
the keys and what else reaches the run (long sequences, the terminal's
answers, mouse reports, pastes), all of it taken, and the keys typed after
the one that ends the run left for the shell.

A case is a function case_NAME(program, tmux) below, its pane of its own
(tests/e2e/README.md); CMake makes a test of each."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import Failure, check  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.tmux import in_pane  # noqa: E402
from pane_run import run_from_shell, shell, wait_for_finished_picture  # noqa: E402


# Keys as tmux names them, or as the bytes a terminal sends.
KEYS = ("F1", "Left", "F12", "DC", "Escape", "\u00e9",
        ("the console's Shift-F3", "1b 5b 32 35 7e"), ("keypad 5", "1b 5b 45"),
        ("a sequence no key table has", "1b 5b 39 39 71"))


def case_extended_keys(program, tmux):
    # Each key's codes are all taken: nothing of it reaches the shell; a
    # UTF-8 character is one keystroke, and so is a sequence nothing knows.
    for key in KEYS:
        shell(tmux)
        run_from_shell(tmux, program)
        wait_for_finished_picture(tmux, 30)
        if isinstance(key, tuple):
            key, sequence = key
            tmux.keys("-H", *sequence.split())
        else:
            tmux.keys(key)
        code = tmux.shell_line("rc", 10, f"the run to end after {key}")
        check(code == "0", f"{key}: exit code {code}")
        tmux.keys("Enter")
        line = tmux.shell_line("got", 10, f"the shell's line after {key}")
        check(line == "", f"{key} left {line!r} for the shell")


def hex_bytes(data):
    return [f"{byte:02x}" for byte in data]


# What reaches a run that waits for its key, and must all be taken, none of it
# left at the shell's prompt: a sequence longer than any key's, the
# terminal's answers (a short and a long OSC reply) and a mouse report, which
# are no keys (the run goes on waiting until the x), and pastes (bracketed, as
# the program asks the terminal for), each one key however long.
INPUT = (
    ("a 40-byte sequence", [("hex", b"\x1b[" + b"1" * 37 + b"~")], True),
    ("an OSC reply", [("hex", b"\x1b]11;rgb:0000/0000/0000\x07"), ("hex", b"x")], False),
    ("a long OSC reply", [("hex", b"\x1b]52;c;" + b"QUJD" * 100 + b"\x1b\\"), ("hex", b"x")],
     False),
    ("a mouse report", [("hex", b"\x1b[M !!"), ("hex", b"x")], False),
    ("a bracketed paste", [("paste", "echo pasted; echo more")], True),
    ("a long bracketed paste", [("paste", "echo pasted " * 500)], True),
)


def case_input_consumed_whole(program, tmux):
    for what, steps, first_ends in INPUT:
        shell(tmux)
        run_from_shell(tmux, program)
        wait_for_finished_picture(tmux, 30)
        pid = tmux.program_pid(program)
        for number, (kind, data) in enumerate(steps):
            since = processes.context_switches(pid) or 0
            if kind == "hex":
                tmux.keys("-H", *hex_bytes(data))
            else:
                tmux.run("set-buffer", "-b", "landform", data)
                tmux.run("paste-buffer", "-p", "-b", "landform", "-t", tmux.target)
            if number == 0 and not first_ends:
                # Taken in, and waited on past: the program is back in its
                # wait for a key, twice round (it wakes ten times a second).
                try:
                    processes.wait_until_blocked_reading(pid, 10, since,
                                                         f"its wait for a key after {what}")
                except Failure as failure:
                    raise Failure(f"{what} ended the run as a key? {failure}") from None
                check("rc=" not in tmux.screen(), f"{what} ended the run as a key")
        code = tmux.shell_line("rc", 10, f"the run to end after {what}")
        check(code == "0", f"{what}: exit code {code}")
        tmux.keys("Enter")
        line = tmux.shell_line("got", 10, f"the shell's line after {what}")
        check(line == "", f"{what} left {line[:60]!r} for the shell")


def case_keys_left_for_shell(program, tmux):
    shell(tmux)
    run_from_shell(tmux, program)
    wait_for_finished_picture(tmux, 30)
    tmux.type("abc")
    code = tmux.shell_line("rc", 10, "the run to end")
    check(code == "0", f"exit code {code}")
    tmux.keys("Enter")
    line = tmux.shell_line("got", 10, "the shell's line")
    check(line == "bc", f"the shell got {line!r}, expected 'bc'")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals()), in_pane))
