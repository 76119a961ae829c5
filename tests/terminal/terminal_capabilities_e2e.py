#!/usr/bin/python3
"""End-to-end runs of landform in terminals of every kind and size: resized
while the picture grows, down to a cell; inside GNU screen; the Linux
console, a locale without UTF-8, a terminal without colour, NO_COLOR; no
terminal at all, and standard output that cannot be written.

A case is a function case_NAME(program, tmux) below, its pane of its own
(tests/e2e/README.md); CMake makes a test of each."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.environment import without_display  # noqa: E402
from e2e.pane import (HALF_BLOCK, TRUE_COLOUR, colour_kinds, coloured_screen,  # noqa: E402
                      looks, picture_extent, sgr_fields)
from e2e.tmux import ESCAPE, in_pane  # noqa: E402
from pane_run import (check_layout, no_alternate_screen, notice_lines, shell,  # noqa: E402
                      wait_for_finished_picture)


# Sizes the terminal goes through while the picture grows, down to one cell.
RESIZES = ((120, 40), (1, 1), (200, 60), (2, 1), (80, 24), (1, 2), (300, 90), (37, 11),
           (160, 30), (9, 50))


def case_resize(program, tmux):
    # 50 resizes while the picture grows; the finished picture fits the last size.
    tmux.start(f"exec {program} --terminal", env={"COLORTERM": "truecolor"})
    wait_for(lambda: HALF_BLOCK in tmux.screen(), 20, "the picture to grow")
    started = time.monotonic()
    for i in range(49):
        columns, rows = RESIZES[i % len(RESIZES)]
        tmux.resize(columns, rows, wait=False)  # each as soon as tmux took the last, as a hand drags
    tmux.resize(120, 40)
    print(f"50 resizes in {time.monotonic() - started:.2f} s")
    check(tmux.value("pane_dead") == "0", "the program ended while the terminal was resized")
    check(tmux.value("pane_width") == "120", "tmux did not resize the pane")
    # Paced, the picture still grows: finished is the program waiting for
    # its key with all of it written.
    width, height = check_layout(tmux, 120, 40)
    check((width, height) == (104, 39), f"after the resizes {width} x {height}, expected 104 x 39")
    # What was drawn bit by bit through the resizes is what a fresh drawing
    # at this size shows.
    drawn = coloured_screen(tmux)
    tmux.resize(120, 41)
    check_layout(tmux, 120, 41)
    tmux.resize(120, 40)
    check(looks(wait_for_finished_picture(tmux, 20)) == looks(drawn),
          "the picture drawn afresh differs from the one drawn through the resizes")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def case_tiny_terminals(program, tmux):
    # The whole run on a terminal of a cell or two, then a key ends it.
    for columns, rows in ((1, 1), (2, 1), (1, 2)):
        tmux.resize(columns, rows)
        tmux.start(f"exec {program} --fast --terminal")
        pid = int(tmux.value("pane_pid"))
        tmux.watch(pid, program)
        processes.wait_until_waiting(pid, 30)
        size = (tmux.value("pane_width"), tmux.value("pane_height"))
        check(size == (str(columns), str(rows)), f"the pane is {size}, not {columns} x {rows}")
        tmux.keys("x")
        code = tmux.exit_status(10)
        check(code == 0, f"{columns} x {rows}: exit code {code}")


def case_small_terminal(program, tmux):
    tmux.resize(20, 10)
    tmux.start(f"{program} --fast --terminal")
    extent = picture_extent(wait_for_finished_picture(tmux, 30))
    check(len(extent) == 7 and all(left == 0 and right == 19 for _, left, right in extent),
          f"20 x 10 terminal: picture rows {extent}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    check("Landform" in tmux.screen(history=True).replace("\n", ""), "no notice")


def in_gnu_screen(tmux, program, term):
    """A fast run in GNU screen, started from a shell in the pane with TERM
    as given and COLORTERM saying 24-bit colour; screen's own TERM shown
    first, the run's exit code after, and then it waits for a line."""
    session = f"landform-e2e-{os.getpid()}"
    no_alternate_screen(tmux)
    tmux.type(f"env TERM={term} COLORTERM=truecolor screen -q -S {session} sh -c "
              f"'echo inner=$TERM; {program} --fast --terminal; echo rc=$?; read held'")
    tmux.keys("Enter")


def case_gnu_screen(program, tmux):
    # Inside GNU screen (TERM=screen.xterm-256color, no alternate screen by
    # default): 256 colours, never 24-bit, even when COLORTERM says so.
    in_gnu_screen(tmux, program, "xterm-256color")
    wait_for(lambda: "inner=" in tmux.screen() or picture_extent(coloured_screen(tmux)), 10,
             "screen to start")
    coloured = wait_for_finished_picture(tmux, 30)
    check(not TRUE_COLOUR.search(coloured) and "48;2;" not in coloured,
          "24-bit colour inside screen")
    check(picture_extent(coloured), "no picture inside screen")
    tmux.keys("x")
    text = wait_for(lambda: (lambda t: t if "rc=0" in t else None)(tmux.screen()), 10,
                    "the run inside screen to end")
    lines = text.split("\n")
    check(any(line.startswith("Landform") for line in lines),
          f"the notice does not start at column 1 inside screen: {lines[-6:]}")
    tmux.keys("Enter")  # the shell inside screen held it until read


def case_plain_gnu_screen_inside_tmux(program, tmux):
    # GNU screen started in a tmux pane (TMUX inherited, TERM=screen inside,
    # whose entry says 8 colours; COLORTERM set): screen decides, not the
    # tmux outside it, so the picture comes in the 16 colours screen passes
    # on, never 256 or 24-bit ones, which screen would turn into noise.
    in_gnu_screen(tmux, program, "tmux-256color")
    coloured = wait_for_finished_picture(tmux, 30)
    check("inner=screen\n" in tmux.screen(history=True), "TERM inside screen is not screen")
    fields = sgr_fields(coloured) - {"", "0", "1", "22", "39", "49"}
    sixteen = {str(n) for n in [*range(30, 38), *range(40, 48), *range(90, 98), *range(100, 108)]}
    check(fields <= sixteen, f"codes beyond 16 colours: {sorted(fields - sixteen)[:12]}")
    check(fields & {str(n) for n in [*range(90, 98), *range(100, 108)]},
          f"no bright colours: {sorted(fields)}")
    check(picture_extent(coloured), "no picture inside screen")
    tmux.keys("x")
    wait_for(lambda: "rc=0" in tmux.screen(), 10, "the run inside screen to end with 0")
    tmux.keys("Enter")  # the shell inside screen held it until read


def case_linux_console(program, tmux):
    # TERM=linux: the console's 16 colours, bright ones as bold foregrounds
    # only; no 256- or 24-bit colours, no bright backgrounds.
    tmux.start(f"exec {program} --fast --terminal", env={"TERM": "linux"})
    coloured = wait_for_finished_picture(tmux, 30)
    check(picture_extent(coloured), "no picture")
    fields = sgr_fields(coloured) - {"", "0", "1", "22", "39", "49"}
    allowed = {str(n) for n in list(range(30, 38)) + list(range(40, 48))}
    check(fields <= allowed, f"codes the console lacks: {sorted(fields - allowed)}")
    check(len(fields) > 4, f"hardly any colours: {sorted(fields)}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def case_lang_c(program, tmux):
    # A locale without UTF-8: no block characters, coloured blanks instead.
    tmux.start(f"exec {program} --fast --terminal", env={"LANG": "C", "LC_ALL": "C"})
    coloured = wait_for_finished_picture(tmux, 30)
    plain = ESCAPE.sub("", coloured)
    check(all(ord(character) < 128 for character in plain), "non-ASCII characters under LANG=C")
    check(len(picture_extent(coloured)) > 40, "no picture of coloured cells")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def case_no_colour(program, tmux):
    # A terminal with no colour (vt100): characters of growing ink.
    tmux.start(f"exec {program} --fast --terminal", env={"TERM": "vt100"})
    ink = ".:-=+*#%@"
    shaded = wait_for(lambda: (lambda t: t if sum(t.count(c) for c in ink) > 2000 else None)(
        tmux.screen()), 30, "a shaded picture")
    coloured = coloured_screen(tmux)
    check(not ({"38", "48"} & sgr_fields(coloured)) and not picture_extent(coloured),
          "colours sent to a terminal without them")
    check(len(set(shaded) & set(ink)) >= 4, "too few shades")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def case_no_color_variable(program, tmux):
    # NO_COLOR set (and not empty) over a terminal that has 24-bit colour:
    # characters of growing ink, and not one colour code; --colour= outweighs it.
    ink = ".:-=+*#%@"
    for options, coloured in (("", False), ("--colour=256", True)):
        tmux.start(f"exec {program} --fast --terminal {options}",
                   env={"TERM": "xterm-256color", "COLORTERM": "truecolor", "NO_COLOR": "1"})
        processes.wait_until_waiting(tmux.pane_pid(), timeout=60)
        screen = wait_for(lambda: (lambda text: text if (
            sum(text.count(c) for c in ink) > 2000 or HALF_BLOCK in text) else None)(
                tmux.screen(escapes=True)), 20, "the finished picture")
        colours = colour_kinds(screen.encode())
        what = f"NO_COLOR=1 {options}".strip()
        check(bool(colours) == coloured,
              f"{what}: colour codes {sorted(colours)}" if colours else f"{what}: no colours")
        tmux.keys("x")
        check(tmux.exit_status(10) == 0, f"{what}: the run did not end with 0")


def case_no_terminal(program, tmux):
    env = without_display()
    with tempfile.TemporaryDirectory() as directory:
        output = os.path.join(directory, "output")
        with open(output, "w") as out:
            code = subprocess.run(["setsid", "-w", program], stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT, env=env,
                                  timeout=30).returncode
        with open(output) as f:
            text = f.read()
    check(code == 1, f"exit code {code}, expected 1")
    check("no screen to draw on" in text and "not a terminal" in text,
          f"unclear message: {text!r}")
    # A terminal that cannot show anything, and standard output not a terminal.
    for command, reason in (("env TERM=dumb {p} --terminal", "dumb"),
                            ("{p} --terminal > /dev/null", "not a terminal")):
        shell(tmux)
        tmux.type(command.format(p=program) + '; echo "rc=$?"')
        tmux.keys("Enter")
        code = tmux.shell_line("rc", 10, "the program to end")
        text = tmux.screen()
        check(code == "1" and reason in text, f"{command}: {notice_lines(text)}")


# Standard output that cannot be written (a full disk, a pipe nobody reads):
# never a death by SIGPIPE; --version says it could not write, and a run,
# which needs a terminal there, says there is none. Each with what stderr says.
UNWRITABLE = (
    (["--version"], 1, "cannot write to standard output"),
    (["--terminal"], 1, "not a terminal"),
    ([], 1, "not a terminal"),
)


def case_output_unwritable(program, tmux):
    env = without_display(TERM="xterm-256color")
    for options, status, said in UNWRITABLE:
        for where in processes.UNWRITABLE_OUTPUTS:
            what = f"landform {' '.join(options)} into {where}".replace("  ", " ")
            keyboard, terminal = os.openpty()
            output = processes.unwritable_output(where)
            try:
                result = subprocess.run([program, *options], stdin=terminal, stdout=output,
                                        stderr=subprocess.PIPE, env=env, timeout=30)
            finally:
                for fd in (keyboard, terminal, output):
                    os.close(fd)
            message = result.stderr.decode(errors="replace").strip()
            check(result.returncode == status,
                  f"{what}: status {result.returncode}, expected {status}: {message!r}")
            check(said in message, f"{what}: said {message!r}")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals()), in_pane))
