#!/usr/bin/python3
"""End-to-end runs of landform in a real terminal: tmux, on a private server.

Each case gets a tmux server of its own, runs the real program in a pane (as
the pane's own process, or from a shell in it when what is left for the
shell matters), types at it with send-keys and reads the screen back with
capture-pane. A case is a function case_NAME(program, tmux) below; CMake
makes a test of each."""

import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.tmux import Tmux  # noqa: E402

HALF_BLOCK = "\u2584"
ESCAPE = re.compile(r"\x1b\[[0-9;:]*[A-Za-z]")
TRUE_COLOUR = re.compile(r"\x1b\[[0-9;]*(38;2;\d+;\d+;\d+)[0-9;]*m")
# A paced run takes about five seconds; fast, well under one.
PACED_RUN_SECONDS = 5.0


def picture_extent(screen_text):
    """Rows and columns of the half-block cells on a plain capture."""
    rows = []
    for number, line in enumerate(screen_text.split("\n")):
        if HALF_BLOCK in line:
            rows.append((number, line.index(HALF_BLOCK), line.rindex(HALF_BLOCK)))
    return rows


def wait_for_finished_picture(tmux, timeout):
    """Waits until the shading message is up and the screen has not changed
    for a while (many frames' time)."""
    last = [None, 0.0]

    def settled():
        text = tmux.screen(escapes=True)
        plain = ESCAPE.sub("", text)
        now = time.monotonic()
        if text != last[0] or "Generating shadows" not in plain or HALF_BLOCK not in plain:
            last[0], last[1] = text, now
            return None
        return text if now - last[1] >= 0.3 else None
    return wait_for(settled, timeout, "the finished picture")


def check_layout(tmux, columns, rows):
    """The picture is half blocks in 24-bit colour, 4:3, centred, with the
    console's message on the line under it."""
    coloured = wait_for_finished_picture(tmux, 30)
    plain = ESCAPE.sub("", coloured)
    extent = picture_extent(plain)
    check(extent, "no half-block cells on the screen")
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
    for line in picture_lines:
        colours.update(TRUE_COLOUR.findall(line))
    check(all("38;2;" in line and "48;2;" in line for line in picture_lines),
          "a picture row without 24-bit colours")
    check(len(colours) > 30, f"only {len(colours)} colours: no landscape drawn")
    status = plain.split("\n")[last_row + 1]
    check("Generating shadows" in status[:columns],
          f"no status text under the picture: {status!r}")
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


# The cases.

def case_picture(program, tmux):
    tmux.start(f"{program} --fast --terminal")
    width, height = check_layout(tmux, 200, 60)
    check((width, height) == (157, 59), f"picture {width} x {height}, expected 157 x 59")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "a key did not end the run with 0")


def case_key_ends(program, tmux):
    # No display and no --terminal: the terminal is the screen by default.
    tmux.start(f"{program} --fast")
    wait_for_finished_picture(tmux, 30)
    check(tmux.value("alternate_on") == "1", "mode 13h is not on the alternate screen")
    check(tmux.value("cursor_flag") == "0", "the cursor shows over the picture")
    tmux.keys("Enter")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    # Captured with the cells' colours and attributes: the notice is plain
    # text in the terminal's own colours, nothing of the picture's left on it.
    lines = notice_lines(tmux.screen(escapes=True, history=True))
    check(len(lines) == 3, f"expected the three notice lines, got {lines}")
    check(all(len(line.rstrip()) < 80 and "\x1b" not in line for line in lines),
          f"notice lines are not plain rows: {lines}")


def case_key_cuts_short(program, tmux):
    started = time.monotonic()
    tmux.start(f"{program} --terminal")
    wait_for(lambda: "Generating altitudes" in tmux.screen(), 20, "the picture to grow")
    pressed = time.monotonic()
    tmux.keys("q")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    taken = time.monotonic() - pressed
    check(taken < 1.5, f"the key took {taken:.2f} s to end the run")
    check(time.monotonic() - started < PACED_RUN_SECONDS,
          "the run was not cut short")
    check(len(notice_lines(tmux.screen(history=True))) == 3, "no notice after the key")


def run_from_shell(tmux, program, options="--fast --terminal"):
    tmux.type(f'{program} {options}; echo "rc=$?"; read line; echo "got[$line]"')
    tmux.keys("Enter")


def case_extended_keys(program, tmux):
    # Each key's codes are all taken: nothing of it reaches the shell. Ctrl-Z
    # is a key like the others, and a UTF-8 character is one keystroke.
    for key in ("F1", "Left", "F12", "DC", "Escape", "C-z", "\u00e9"):
        shell(tmux)
        run_from_shell(tmux, program)
        wait_for_finished_picture(tmux, 30)
        tmux.keys(key)
        code = tmux.shell_line("rc", 10, f"the run to end after {key}")
        check(code == "0", f"{key}: exit code {code}")
        tmux.keys("Enter")
        line = tmux.shell_line("got", 10, f"the shell's line after {key}")
        check(line == "", f"{key} left {line!r} for the shell")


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


def case_ctrl_c(program, tmux):
    tmux.start(f"{program} --terminal")
    wait_for(lambda: "Generating altitudes" in tmux.screen(), 20, "the picture to grow")
    tmux.keys("C-c")
    check(tmux.exit_status(10) == 255, "Ctrl-C did not end the run with 255")
    text = tmux.screen(history=True)
    check("^C" in text, f"no ^C on the screen: {notice_lines(text)}")
    check(tmux.value("alternate_on") == "0", "the alternate screen is still on")


def run_watched(tmux, program, options, directory):
    """Runs the program from a shell in the pane, which then reports its exit
    status as rc=N and the terminal's settings with stty -a. The PID."""
    pid_file = os.path.join(directory, "pid")
    shell(tmux)
    tmux.type(f"ulimit -c 0; sh -c 'echo $$ > {pid_file}; exec {program} {options}'; "
              'echo "rc=$?"; stty -a')
    tmux.keys("Enter")

    def written():
        try:
            with open(pid_file) as f:
                return int(f.read())
        except (FileNotFoundError, ValueError):
            return None
    pid = wait_for(written, 10, "the program to start")
    tmux.watch(pid, program)
    return pid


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


# Where in a run a signal comes: the options, and what shows the run is there.
# Paced, generation takes about 2.7 s and shading 2.6 s.
SIGNAL_STAGES = {
    "generation": ("--terminal",
                   lambda tmux, pid: wait_for(lambda: "Generating altitudes" in tmux.screen(),
                                              20, "the picture to grow")),
    "shading": ("--terminal",
                lambda tmux, pid: wait_for(lambda: "Generating shadows" in tmux.screen(), 30,
                                           "the shading")),
    "final_wait": ("--fast --terminal",
                   lambda tmux, pid: (wait_for_finished_picture(tmux, 30),
                                      processes.wait_until_waiting(pid, 10))),
}
# Each signal and the shell's status after it: SIGINT is Ctrl-Break (^C,
# 255); the others end the run with their default action.
SIGNALS = ((signal.SIGINT, 255), (signal.SIGTERM, 128 + signal.SIGTERM),
           (signal.SIGHUP, 128 + signal.SIGHUP), (signal.SIGQUIT, 128 + signal.SIGQUIT))


def signals_during(program, tmux, stage):
    """Each signal at one stage of a run leaves the terminal restored."""
    options, reach = SIGNAL_STAGES[stage]
    for number, status in SIGNALS:
        what = f"{signal.Signals(number).name} during {stage}"
        with tempfile.TemporaryDirectory() as directory:
            pid = run_watched(tmux, program, options, directory)
            reach(tmux, pid)
            os.kill(pid, number)
            code = tmux.shell_line("rc", 10, f"the shell after {what}")
            check(code == str(status), f"{what}: exit code {code}, expected {status}")
            # Between the command and rc=, only ^C after SIGINT, or the
            # shell's word for the signal that ended the run.
            lines = [line.rstrip() for line in
                     tmux.screen(joined=True).split("\nrc=")[0].split("\n")]
            command = max(i for i, line in enumerate(lines) if line.endswith("stty -a"))
            shown = lines[command + 1:]
            allowed = ([["^C"]] if number == signal.SIGINT else
                       [[], [signal.strsignal(number)]])
            check(shown in allowed, f"{what}: the run left {shown} on the terminal")
            check_restored(tmux, what)


def case_signals_generation(program, tmux):
    signals_during(program, tmux, "generation")


def case_signals_shading(program, tmux):
    signals_during(program, tmux, "shading")


def case_signals_final_wait(program, tmux):
    signals_during(program, tmux, "final_wait")


# Sizes the terminal goes through while the picture grows, down to one cell.
RESIZES = ((120, 40), (1, 1), (200, 60), (2, 1), (80, 24), (1, 2), (300, 90), (37, 11),
           (160, 30), (9, 50))


def case_resize(program, tmux):
    # 50 resizes while the picture grows; the finished picture fits the last size.
    tmux.start(f"exec {program} --terminal")
    wait_for(lambda: HALF_BLOCK in tmux.screen(), 20, "the picture to grow")
    started = time.monotonic()
    for i in range(49):
        columns, rows = RESIZES[i % len(RESIZES)]
        tmux.resize(columns, rows)
        time.sleep(0.02)
    tmux.resize(120, 40)
    print(f"50 resizes in {time.monotonic() - started:.2f} s")
    check(tmux.value("pane_dead") == "0", "the program ended while the terminal was resized")
    check(tmux.value("pane_width") == "120", "tmux did not resize the pane")
    width, height = check_layout(tmux, 120, 40)
    check((width, height) == (104, 39), f"after the resizes {width} x {height}, expected 104 x 39")
    # What was drawn bit by bit through the resizes is what a fresh drawing
    # at this size shows.
    drawn = tmux.screen(escapes=True)
    tmux.resize(120, 41)
    check_layout(tmux, 120, 41)
    tmux.resize(120, 40)
    check(wait_for_finished_picture(tmux, 10) == drawn,
          "the picture drawn afresh differs from the one drawn through the resizes")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def case_pane_killed(program, tmux):
    # The pane closed under the program (its pty gone, SIGHUP): it ends, even
    # when it was started with SIGHUP ignored. A second window keeps the
    # server up to reap it.
    tmux.run("new-window", "-d", "-t", "t:", "sleep 600")
    runs = (("generation", "--terminal"), ("final wait", "--fast --terminal"))
    for stage, options in runs:
        for before in ("", "trap '' HUP; "):
            what = f"pane killed during {stage}{' with SIGHUP ignored' if before else ''}"
            tmux.target = tmux.run("new-window", "-P", "-F", "#{pane_id}", "-t", "t:",
                                   f"{before}exec {program} {options}").strip()
            pid = int(tmux.value("pane_pid"))
            tmux.watch(pid, program)
            if stage == "generation":
                wait_for(lambda: "Generating altitudes" in tmux.screen(), 20,
                         "the picture to grow")
            else:
                processes.wait_until_waiting(pid, 30)
            check(processes.runs(pid, program), f"{what}: the program is not running")
            tmux.run("kill-pane", "-t", tmux.target)
            killed = time.monotonic()
            wait_for(lambda: not processes.runs(pid, program), 3, f"the program's end, {what}")
            print(f"{what}: ended {1000 * (time.monotonic() - killed):.0f} ms after the kill")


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
    text = wait_for(lambda: (lambda s: s if HALF_BLOCK in s and "Generating shad" in s else None)(
        tmux.screen()), 30, "the picture")
    extent = picture_extent(text)
    check(len(extent) == 7 and all(left == 0 and right == 19 for _, left, right in extent),
          f"20 x 10 terminal: picture rows {extent}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    check("Landform" in tmux.screen(history=True).replace("\n", ""), "no notice")


def case_no_terminal(program, tmux):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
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


@contextlib.contextmanager
def in_pane(name):
    """Each case's terminal: a tmux server of its own, 200 x 60, whose screen
    is shown should the case fail."""
    with Tmux(f"e2e-{name}") as tmux:
        try:
            yield tmux
        except Failure:
            with contextlib.suppress(Failure):
                print("--- screen ---")
                print(ESCAPE.sub("", tmux.screen(history=True)))
            raise


if __name__ == "__main__":
    sys.exit(main(cases_in(globals()), in_pane))
