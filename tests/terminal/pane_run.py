"""A run of landform in a tmux pane, as the terminal cases see it: when its
picture is finished (the program waits for its key and tmux has read all
it wrote), how the picture lies on the screen, the shell the run is typed
into, and the terminal given back."""

import re

from e2e import processes
from e2e.checks import check, wait_for
from e2e.pane import HALF_BLOCK, coloured_rows, coloured_screen, picture_extent
from e2e.tmux import ESCAPE


# A paced run takes about five seconds; fast, well under one.
PACED_RUN_SECONDS = 5.0
STATUS_TEXT = "Generating shadows"


def pane_program(tmux):
    """The PID of the program under test in the pane (its own process, or
    started from a shell, script or screen there), or None."""
    pane = tmux.pane_pid()
    return processes.running(tmux.program, [pane, *processes.descendants(pane)])


def finished_screen(tmux):
    """A test, to call again and again, for a screen that shows the finished
    picture: the program in the pane blocked in its wait for a key with all
    of its picture written, and tmux (and any terminal between, script's or
    screen's) having read all of it. The screen with its colours then, else
    None."""
    def finished():
        pid = pane_program(tmux)
        if pid is None or not processes.blocked_reading(pid) or not tmux.drained(pid):
            return None
        return coloured_screen(tmux)
    return finished


def wait_for_finished_screen(tmux, timeout, what):
    """Waits until the screen shows the finished picture (see finished_screen)."""
    return wait_for(finished_screen(tmux), timeout, what, interval=0.01)


def wait_for_finished_picture(tmux, timeout):
    return wait_for_finished_screen(tmux, timeout, "the finished picture")


def status_line(tmux, coloured):
    """The plain text of the line under the picture, without the landscape's
    name that the finished picture adds."""
    last_row = picture_extent(coloured)[-1][0]
    lines = ESCAPE.sub("", coloured).split("\n")
    return LANDSCAPE_SHOWN.sub("", lines[last_row + 1]) if last_row + 1 < len(lines) else ""


def check_layout(tmux, columns, rows, depth="24-bit"):
    """The picture is half blocks in colour (24-bit by default), 4:3,
    centred, with the line under it kept for the console's message, which the
    finished picture has covered."""
    coloured = wait_for_finished_picture(tmux, 30)
    plain = ESCAPE.sub("", coloured)
    extent = picture_extent(coloured)
    check(extent, "no picture on the screen")
    check(HALF_BLOCK in plain, "no half-block cells on the screen")
    first_row, last_row = extent[0][0], extent[-1][0]
    height = last_row - first_row + 1
    check(len(extent) == height, f"the picture has gaps: rows {[r for r, _, _ in extent]}")
    lefts = {left for _, left, _ in extent}
    rights = {right for _, _, right in extent}
    check(len(lefts) == 1 and len(rights) == 1, f"ragged picture: {lefts} {rights}")
    left, right = lefts.pop(), rights.pop()
    width = right - left + 1
    check(abs(width - height * 8 / 3) <= 1 or width == columns,
          f"picture {width} x {height} cells is not 4:3 with 1:2 cells")
    check(abs(left - (columns - 1 - right)) <= 1, f"not centred across: {left} .. {right}")
    check(height + 1 <= rows and abs(first_row - (rows - height - 1 - first_row)) <= 1,
          f"not centred down: rows {first_row} .. {last_row} of {rows}")
    lines = coloured.split("\n")
    picture_lines = lines[first_row:last_row + 1]
    colours = set()
    for cells in coloured_rows(coloured)[first_row:last_row + 1]:
        colours.update(background for _, _, background in cells)
    if depth == "24-bit":
        check(all("48;2;" in line for line in picture_lines),
              "a picture row without 24-bit colours")
        check(len(colours) > 30, f"only {len(colours)} colours: no landscape drawn")
    else:
        check(not any("38;2;" in line or "48;2;" in line for line in picture_lines),
              "24-bit colours sent to a terminal without them")
        check(len(colours) > 10, f"only {len(colours)} colours: no landscape drawn")
    status = status_line(tmux, coloured)
    check(status.strip() == "", f"the status text outlived its message: {status!r}")
    return width, height


def notice_lines(text):
    """The lines of a capture but blank ones and tmux's own end notice."""
    return [line for line in text.split("\n")
            if ESCAPE.sub("", line).strip() and
            not ESCAPE.sub("", line).startswith("Pane is dead")]


def shell(tmux):
    tmux.start("env PS1='$ ' sh")
    wait_for(lambda: tmux.screen().startswith("$"), 10, "the shell's prompt")


def stty_flags(text):
    return set(re.split(r"[\s;]+", text))


def run_from_shell(tmux, program, options="--fast --terminal"):
    tmux.type(f'{program} {options}; echo "rc=$?"; read line; echo "got[$line]"')
    tmux.keys("Enter")


def check_restored(tmux, what):
    """The shell's terminal is as it was before the run: line editing, echo,
    the cursor shown and the terminal's own screen."""
    text = wait_for(lambda: (lambda s: s if "speed" in s else None)(tmux.screen()), 10,
                    "stty's report")
    flags = stty_flags(text)
    for flag in ("icanon", "echo", "isig", "icrnl"):
        check(flag in flags, f"{what}: stty shows -{flag}")
    check(tmux.value("alternate_on") == "0", f"{what}: alternate screen still on")
    check(tmux.value("cursor_flag") == "1", f"{what}: cursor still hidden")


def no_alternate_screen(tmux):
    tmux.run("set-option", "-g", "alternate-screen", "off")
    shell(tmux)
    tmux.type("echo earlier output; echo more of it")
    tmux.keys("Enter")
    # The output's own line, not the end of the command line typed.
    wait_for(lambda: "more of it" in tmux.screen().split("\n"), 10, "the shell's output")


LANDSCAPE = "12:34:56.78"
LANDSCAPE_SHOWN = re.compile(r"Landscape (\d\d:\d\d:\d\d\.\d\d)")


def reach(tmux, pid, stage):
    """Until the run in the pane is at this stage: "generation" (the
    picture growing, paced) or "final wait" (its key awaited)."""
    if stage == "generation":
        wait_for(lambda: "Generating altitudes" in tmux.screen(), 20, "the picture to grow")
    else:
        processes.wait_until_waiting(pid, 30)
