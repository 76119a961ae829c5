#!/usr/bin/python3
"""End-to-end runs of landform in a real terminal: tmux, on a private server.

Each case gets a tmux server of its own, runs the real program in a pane (as
the pane's own process, or from a shell in it when what is left for the
shell matters), types at it with send-keys and reads the screen back with
capture-pane. A case is a function case_NAME(program, tmux) below; CMake
makes a test of each."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import tty
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e import time_scale  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.environment import without_display  # noqa: E402
from e2e.pane import (HALF_BLOCK, TRUE_COLOUR, coloured_rows, coloured_screen, looks,  # noqa: E402
                      picture_extent, sgr_fields)
from e2e.pty_terminal import StalledTerminal  # noqa: E402
from e2e.tmux import ESCAPE, in_pane  # noqa: E402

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


# The cases.

def case_picture(program, tmux):
    # tmux with no client attached passes on what COLORTERM says.
    tmux.start(f"{program} --fast --terminal", env={"COLORTERM": "truecolor"})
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


def smallest_limit(command, low, high, step=64):
    """The smallest address-space limit (in KB, to step) under which the
    command ends with 0, between low (too little) and high (enough)."""
    def works(kilobytes):
        return subprocess.run(["sh", "-c", f"ulimit -v {kilobytes}; exec {command}"],
                              capture_output=True, timeout=30).returncode == 0
    check(works(high), f"{command} does not run with {high} KB")
    while high - low > step:
        middle = (low + high) // 2
        low, high = (low, middle) if works(middle) else (middle, high)
    return high


# What a run short of memory may show: its own message or the runtime's
# report, never a library's or the C++ runtime's, nor a crash.
FOREIGN_TEXT = ("GLib", "terminate called", "core dumped", "Segmentation", "Aborted",
                "Trace/breakpoint", "error while loading", "X Error")


STEP = 16  # KB: the libraries' troubles lie in bands this narrow


def case_short_of_memory(program, tmux):
    # From the least address space the program can start in (below it the
    # dynamic loader fails, before any of the program runs) up to where the
    # whole run fits: every run ends with 0, or with 203 and a clear
    # message, the terminal given back, under dash.
    if processes.sanitized(program):
        print("skipped: the sanitizer's shadow memory leaves no room for a limit")
        return
    start = smallest_limit(f"{program} --version", 4096, 262144, STEP)
    limit, fitted, ran = start, 0, 0

    def run_ended():
        return re.search(r"^rc=\d+$", tmux.screen(), re.M)

    while fitted < 3:
        check(limit < start + 16384, f"no run fits below {limit} KB")
        shell(tmux)
        tmux.type(f"(ulimit -v {limit}; TERM=xterm-256color exec {program} --fast --terminal); "
                  'echo "rc=$?"; stty -a')
        tmux.keys("Enter")
        what = f"ulimit -v {limit}"
        ended = wait_for(lambda: run_ended() or
                         (tmux.value("alternate_on") == "1" and
                          bool(picture_extent(coloured_screen(tmux)))), 20, f"the run ({what})")
        if ended is True:
            # Memory may still run short once the picture has begun.
            finished = finished_screen(tmux)
            wait_for(lambda: run_ended() or finished(), 20, f"the finished picture ({what})")
            if not run_ended():
                tmux.keys("x")
        code = tmux.shell_line("rc", 10, f"the shell after the run ({what})")
        text = tmux.screen(history=True)
        check(code in ("0", "203"), f"{what}: exit code {code}: {notice_lines(text)[-4:]}")
        check(code == "0" or "landform: out of memory" in text or "Runtime error 203 at" in text,
              f"{what}: no message for 203: {notice_lines(text)[-4:]}")
        foreign = [word for word in FOREIGN_TEXT if word in text]
        check(not foreign, f"{what}: {foreign} on the terminal: {notice_lines(text)[-4:]}")
        check_restored(tmux, what)
        fitted = fitted + 1 if code == "0" else 0
        ran += 1
        limit += STEP
    print(f"{ran} runs from {start} KB: the program starts from {start} KB, "
          f"the whole run fits from {limit - 3 * STEP} KB")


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
                lambda tmux, pid: wait_for(lambda: STATUS_TEXT in tmux.screen(), 30,
                                           "the shading")),
    "final_wait": ("--fast --terminal",
                   lambda tmux, pid: (wait_for_finished_picture(tmux, 30),
                                      processes.wait_until_waiting(pid, 10))),
}
# Each signal and the shell's status after it: SIGINT is Ctrl-Break (^C,
# 255); the others end the run with their default action.
SIGNALS = ((signal.SIGINT, 255), (signal.SIGTERM, 128 + signal.SIGTERM),
           (signal.SIGHUP, 128 + signal.SIGHUP), (signal.SIGQUIT, 128 + signal.SIGQUIT))


# The other signals whose default action ends the process (not SIGKILL and
# SIGSTOP, which cannot be caught): each ends the run by itself, the terminal
# restored first. These are not only what a user sends: a library short of
# memory crashes with SIGSEGV or stops itself with SIGTRAP or SIGABRT.
FATAL_SIGNALS = tuple((number, 128 + number) for number in (
    signal.SIGPIPE, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGSEGV,
    signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP, signal.SIGABRT,
    signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGSYS,
    signal.SIGSTKFLT, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX))


def signals_during(program, tmux, stage, signals=SIGNALS):
    """Each signal at one stage of a run leaves the terminal restored."""
    options, reach = SIGNAL_STAGES[stage]
    for number, status in signals:
        what = f"{signal.Signals(number).name} during {stage}"
        if number in (signal.SIGRTMIN, signal.SIGRTMAX):
            what = f"signal {number} during {stage}"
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
            commands = [i for i, line in enumerate(lines) if line.endswith("stty -a")]
            check(commands, f"{what}: the shell's command is gone from the screen "
                            "(still on the picture's screen?)")
            shown = lines[commands[-1] + 1:]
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


def case_fatal_signals_drawing(program, tmux):
    signals_during(program, tmux, "generation", FATAL_SIGNALS)


def case_fatal_signals_waiting(program, tmux):
    signals_during(program, tmux, "final_wait", FATAL_SIGNALS)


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


def case_pane_killed(program, tmux):
    # The pane closed under the program (its pty gone, SIGHUP): it ends, even
    # when it was started with SIGHUP ignored. A second window keeps the
    # server up to reap it.
    tmux.keep_server()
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
    extent = picture_extent(wait_for_finished_picture(tmux, 30))
    check(len(extent) == 7 and all(left == 0 and right == 19 for _, left, right in extent),
          f"20 x 10 terminal: picture rows {extent}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    check("Landform" in tmux.screen(history=True).replace("\n", ""), "no notice")


def case_status_text_follows_the_picture(program, tmux):
    # Paced: the message is there while shading begins, and gone once the
    # shading has passed over its cells, before the run waits for its key.
    tmux.start(f"exec {program} --terminal")
    pid = tmux.pane_pid()
    tmux.watch(pid, program)
    wait_for(lambda: STATUS_TEXT in tmux.screen(), 30, "the shading's message")
    wait_for(lambda: STATUS_TEXT not in tmux.screen(), 10, "the message to be covered")
    check(processes.runs(pid, program), "the program ended")
    coloured = wait_for_finished_screen(tmux, 20, "the finished picture")
    check(status_line(tmux, coloured).strip() == "",
          f"status text after shading: {status_line(tmux, coloured)!r}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def no_alternate_screen(tmux):
    tmux.run("set-option", "-g", "alternate-screen", "off")
    shell(tmux)
    tmux.type("echo earlier output; echo more of it")
    tmux.keys("Enter")
    # The output's own line, not the end of the command line typed.
    wait_for(lambda: "more of it" in tmux.screen().split("\n"), 10, "the shell's output")


def check_clean_end(tmux, what):
    """After a run on a terminal with no alternate screen: what the shell
    wrote before is still there, the notice stands on lines of its own from
    column 1 in the terminal's own colours, after the picture."""
    text = wait_for(lambda: (lambda t: t if "rc=" in t else None)(
        tmux.screen(escapes=True, history=True)), 10, f"the end of the run ({what})")
    lines = text.split("\n")
    plain = [ESCAPE.sub("", line) for line in lines]
    check(any(line.startswith("earlier output") for line in plain),
          f"{what}: the earlier output was wiped")
    first = next((i for i, line in enumerate(plain) if line.startswith("Landform")), None)
    check(first is not None, f"{what}: no notice at column 1: {plain[-6:]}")
    notice = lines[first:first + 3]
    rows = coloured_rows(text)
    check(all(ESCAPE.sub("", line).strip() and not rows[first + i]
              for i, line in enumerate(notice)),
          f"{what}: notice lines not in the terminal's own colours: {notice}")
    check(any(rows[:first]), f"{what}: no picture above the notice")
    return text


def case_alternate_screen_off(program, tmux):
    no_alternate_screen(tmux)
    run_from_shell(tmux, program, "--fast --terminal")
    wait_for_finished_picture(tmux, 30)
    tmux.keys("x")
    check(tmux.shell_line("rc", 10, "the run to end") == "0", "exit code")
    check_clean_end(tmux, "tmux without an alternate screen")


def case_key_keeps_the_status_text(program, tmux):
    # A run cut short keeps its picture and, with it, the message on it: the
    # picture stays on a terminal without an alternate screen.
    no_alternate_screen(tmux)
    run_from_shell(tmux, program, "--terminal")
    wait_for(lambda: STATUS_TEXT in tmux.screen(), 30, "the shading's message")
    tmux.keys("x")
    check(tmux.shell_line("rc", 10, "the run to end") == "0", "exit code")
    text = check_clean_end(tmux, "a key during the shading")
    check(STATUS_TEXT in ESCAPE.sub("", text), "the message went with the key")


def case_gnu_screen(program, tmux):
    # Inside GNU screen (TERM=screen.xterm-256color, no alternate screen by
    # default): 256 colours, never 24-bit, even when COLORTERM says so.
    session = f"landform-e2e-{os.getpid()}"
    no_alternate_screen(tmux)
    tmux.type(f"env TERM=xterm-256color COLORTERM=truecolor screen -q -S {session} sh -c "
              f"'echo inner=$TERM; {program} --fast --terminal; echo rc=$?; read held'")
    tmux.keys("Enter")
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
    session = f"landform-e2e-{os.getpid()}"
    no_alternate_screen(tmux)
    tmux.type(f"env TERM=tmux-256color COLORTERM=truecolor screen -q -S {session} sh -c "
              f"'echo inner=$TERM; {program} --fast --terminal; echo rc=$?; read held'")
    tmux.keys("Enter")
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
    settled = wait_for(lambda: (lambda t: t if sum(t.count(c) for c in ink) > 2000 else None)(
        tmux.screen()), 30, "a shaded picture")
    coloured = coloured_screen(tmux)
    check(not ({"38", "48"} & sgr_fields(coloured)) and not picture_extent(coloured),
          "colours sent to a terminal without them")
    check(len(set(settled) & set(ink)) >= 4, "too few shades")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def slow_link(tmux, program, env=None):
    """Runs the program with its terminal read at 20 KB/s (script's pty, then
    pv, copying through its own buffer, so that its read and written counts
    tell what it holds): the shell reports its exit code as rc=N."""
    settings = "".join(f"{key}={value} " for key, value in (env or {}).items())
    tmux.start(f"bash -c '{settings}script -qfec \"{program} --terminal\" /dev/null | "
               "pv -qCL 20k; echo rc=${PIPESTATUS[0]}'")


def over_the_link(tmux):
    """The PIDs of the program and of pv, the link, under the pane; None
    until both run."""
    under = processes.descendants(tmux.pane_pid())
    program = processes.running(tmux.program, under)
    link = processes.running(shutil.which("pv"), under)
    return (program, link) if program and link else None


def link_start_reads(tmux):
    """What pv reads of its own as it starts (its libraries, ...): the rest
    of what it has read is the link's bytes. From a pv of the same kind
    started in the pane's environment, until it waits for its first byte."""
    reader, writer = os.pipe()
    link = subprocess.Popen(["pv", "-qCL", "20k"], stdin=reader, stdout=subprocess.DEVNULL,
                            env={**tmux.env, "LANG": "C.UTF-8"})
    os.close(reader)
    try:
        wait_for(lambda: (processes.syscall(link.pid) or [""])[0] == "270", 10,
                 "pv to wait for its input", interval=0.005)  # pselect6
        counts = processes.io_counts(link.pid)
        return counts["rchar"] - counts["wchar"]
    finally:
        os.close(writer)
        link.wait()


def link_carried(tmux):
    """A test for a slow link's finished picture on the screen: the program
    waits for its key with all of it written, script's pty and the pipe to
    pv are empty, pv holds none of it back, and tmux has read what pv
    wrote. The screen with its colours then, else None."""
    start_reads = link_start_reads(tmux)

    def carried():
        pids = over_the_link(tmux)
        if pids is None or not processes.blocked_reading(pids[0]):
            return None
        counts = processes.io_counts(pids[1])
        if counts is None or counts["rchar"] - counts["wchar"] != start_reads or \
                processes.unread(pids[1], 0) != 0 or not tmux.drained(pids[0]):
            return None
        return coloured_screen(tmux)
    return carried


# The link's rate (pv -L), and how much of it a key's result may wait behind.
LINK_BYTES_PER_SECOND = 20 * 1024
KEY_RESULT_SECONDS = 1.5


def case_slow_link(program, tmux):
    # Frames do not queue behind the link, so a key's result shows at once;
    # before, it took about five seconds. Measured as what stands between
    # the key and its result: what the program had written and the link had
    # not yet passed on when the key came, and what it wrote after, against
    # the link's rate (a busy machine changes neither).
    slow_link(tmux, program)
    wait_for(lambda: picture_extent(coloured_screen(tmux)), 20, "the picture to grow")
    # The key comes once the picture has kept the link busy for a second.
    pids = wait_for(lambda: over_the_link(tmux), 10, "the program and the link")
    wait_for(lambda: (processes.written(pids[0]) or 0) >= 20000, 20,
             "a second's worth of picture for the link")
    check(not processes.blocked_reading(pids[0]), "the picture was finished before the key")
    tmux.keys("x")
    pressed = processes.moment(pids[0])
    link = processes.io_counts(pids[1])
    check(link is not None, "the link ended before the key")
    passed_on = link["wchar"]
    # The program's last figures before it ends: all it wrote, its end and
    # notice included (script's few bytes of its own go through pv too).
    figures = {"written": 0, "last": pressed}

    def sample():
        if not processes.runs(pids[0], tmux.program):
            return False
        figures["written"] = max(figures["written"], processes.written(pids[0]) or 0)
        figures["last"] = processes.moment(pids[0])
        return True
    processes.sample_until_end(pids[0], sample, 0.001)
    written, last = figures["written"], figures["last"]
    behind = written - passed_on
    seconds = behind / LINK_BYTES_PER_SECOND
    ended = processes.took(pressed, last)
    print(f"key to notice over 20 KB/s: {behind} bytes behind the key, "
          f"{1000 * seconds:.0f} ms of the link; the run ended {1000 * ended:.0f} ms after it")
    check(seconds < KEY_RESULT_SECONDS,
          f"the notice waited behind {behind} bytes, {seconds:.2f} s of the link")
    check(ended < KEY_RESULT_SECONDS, f"the run ended {ended:.2f} s after the key")
    wait_for(lambda: "Landform" in tmux.screen(history=True), 30, "the notice")
    check(tmux.shell_line("rc", 10, "the run to end") == "0", "exit code")


def case_slow_link_24_bit(program, tmux):
    # A terminal with 24-bit colour behind a link that cannot carry it at the
    # picture's pace: the picture goes over to 256 colours, all of it. Whether
    # the link is judged too slow depends on the machine's timing, so what is
    # checked is that the finished picture is of one depth, never a mixture.
    slow_link(tmux, program, {"COLORTERM": "truecolor"})
    coloured = wait_for(link_carried(tmux), 30, "the finished picture over the link", 0.01)
    direct = bool(TRUE_COLOUR.search(coloured)) or "48;2;" in coloured
    indexed = "48;5;" in coloured
    check(direct != indexed, "a picture of mixed colour depths over a slow link")
    tmux.keys("x")
    check(tmux.shell_line("rc", 10, "the run to end") == "0", "exit code")


def job_shell(tmux):
    tmux.start("env PS1='$ ' bash --norc --noprofile -i")
    wait_for(lambda: tmux.screen().startswith("$"), 10, "the shell's prompt")


def case_ctrl_z_and_ctrl_backslash(program, tmux):
    # Ctrl-Z suspends with the terminal given back (the shell sees a stopped
    # job, 148); fg redraws the picture and the run goes on; Ctrl-\ quits
    # with the terminal given back.
    job_shell(tmux)
    tmux.type(f"{program} --terminal")
    tmux.keys("Enter")
    wait_for(lambda: tmux.value("alternate_on") == "1", 10, "the picture screen")
    tmux.keys("C-z")
    wait_for(lambda: "Stopped" in tmux.screen(), 10, "the job to stop")
    tmux.type('echo "status=$?"; stty -a')
    tmux.keys("Enter")
    check(tmux.shell_line("status", 10, "the stopped job's status") == "148",
          "Ctrl-Z did not stop the job as SIGTSTP does")
    check_restored(tmux, "Ctrl-Z")
    tmux.type("clear; fg")
    tmux.keys("Enter")
    wait_for(lambda: tmux.value("alternate_on") == "1", 10, "the picture back after fg")
    wait_for(lambda: picture_extent(coloured_screen(tmux)), 10, "the picture redrawn")
    tmux.keys("x")
    wait_for(lambda: "Landform" in tmux.screen(), 10, "the notice")
    tmux.type("clear; ulimit -c 0; " + program + " --terminal")
    tmux.keys("Enter")
    wait_for(lambda: tmux.value("alternate_on") == "1", 10, "the picture screen")
    tmux.keys("C-\\")
    # Typed once the run has quit: keys typed before the terminal's last
    # answer has come go with it.
    wait_for(lambda: "Quit" in tmux.screen(), 10, "the shell to see the run quit")
    tmux.type('echo "status=$?"; stty -a')
    tmux.keys("Enter")
    check(tmux.shell_line("status", 10, "the status after Ctrl-\\") == str(128 + signal.SIGQUIT),
          "Ctrl-\\ did not quit")
    check_restored(tmux, "Ctrl-\\")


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


# What ends a run on a terminal that has stopped reading: when it comes
# ("met": once a write of the program's has taken nothing; "found": once the
# program has given the terminal up and waits for its key alone), the exit
# status and time it must end within, from then or from the stall's start,
# whichever is later (the program's own time, then the slack for the case's
# own steps), and the scale of the program's own times (e2e/time_scale.py).
# The program holds its next frame back while the terminal owes answers (3 s
# at most), and finds the terminal stalled once a frame has waited the stall
# limit (5 s) for room since the write that took nothing: a key after that
# ends the run at once, one before it when the limit is reached, never a
# limit for each write; a signal's end waits half a second at most,
# Ctrl-Break's 1.5 s, and a second signal ends the run at once. The cases
# that wait out the stall limit run at the scale; those that time a signal's
# end keep the real times, the promise users see. The times leave out what
# the program spent waiting for a CPU.
STALL_LIMIT = 5.0
ANSWERED_BEFORE_THE_STALL = 3  # the link measured, frames held for its answers
SIGNAL_END = 0.5
BREAK_END = 1.5
SLACK = 0.5
FAST = time_scale.SCALE
STALL_ENDS = (
    ("a key once the stall is found", "found", [b"x"], 0, (0, 1.0), FAST),
    ("a key early in the stall", "met", [b"x"], 0, (STALL_LIMIT, SLACK), FAST),
    ("SIGTERM", "met", [signal.SIGTERM], -signal.SIGTERM, (SIGNAL_END, SLACK), 1.0),
    ("Ctrl-Break (SIGINT)", "met", [signal.SIGINT], 255, (BREAK_END, SLACK), 1.0),
    ("SIGINT, then SIGTERM", "met", [signal.SIGINT, signal.SIGTERM], -signal.SIGTERM,
     (0, SLACK), 1.0),
)


def stalled_run(program, wrapper, what, after, actions, status, within, scale):
    """One way of ending a paced run stalled early in its picture, once the
    terminal has answered a few of its frames: how soon it ends, with which
    status, and the terminal given back. The stall comes early, so that the
    picture still has seconds of changes to send into it: a program with
    nothing left to send never waits on the terminal, and only its notice
    would find the stall. The times given, but the slack, are the program's
    own, taken at scale. A second signal follows once the first is taken."""
    terminal = StalledTerminal(program, ["--terminal"], wrapper, scale=scale)
    try:
        terminal.wait_for_picture(what)
        wait_for(lambda: terminal.answered >= ANSWERED_BEFORE_THE_STALL, 10,
                 f"frames answered ({what})", interval=0.005)
        terminal.stall()
        if after == "found":
            terminal.stall_found()
        else:
            terminal.stall_met()
        terminal.restarts = False  # from here the first stall seen stands
        pid = terminal.process.pid
        for action in actions:
            switches = processes.context_switches(pid) or 0
            if isinstance(action, bytes):
                terminal.type(action)
            else:
                terminal.process.send_signal(action)
            last = processes.moment(pid)
            if action is not actions[-1]:
                processes.wait_until_taken(pid, action, switches)
        code, end = terminal.ended(15)
        # A stall the program meets only after the key (the key's own
        # writes the first to find it) has its limit from there.
        seen = terminal.stall_seen
        taken = processes.took(seen if seen is not None and seen.at > last.at else last, end)
        limit = time_scale.scaled(within[0], scale) + within[1]
        print(f"{what}: ended {1000 * taken:.0f} ms after it, status {code} (times at {scale})")
        check(code == status, f"{what}: status {code}, expected {status}")
        check(taken < limit, f"{what}: ended {taken:.2f} s after it, expected < {limit:.2f} s")
        terminal.check_restored(what)
    finally:
        terminal.close()


def stalled_runs(program, wrappers):
    """Each way of ending a stalled run (STALL_ENDS), under each (wrapper,
    where) given: all at once, each run on a terminal of its own, since
    most of each is the program's own waiting."""
    failures = []

    def run(*arguments):
        try:
            stalled_run(*arguments)
        except Failure as failure:
            failures.append(str(failure))
        except Exception as error:  # pylint: disable=broad-except
            failures.append(f"{arguments[2]}: {error!r}")  # a fault of the case's own

    runs = [threading.Thread(target=run, args=(program, wrapper, what + where, *rest))
            for wrapper, where in wrappers for what, *rest in STALL_ENDS]
    for thread in runs:
        thread.start()
    for thread in runs:
        thread.join()
    check(not failures, "; ".join(failures))


def case_answers_owed_at_a_signal(program, tmux):
    # A signal that ends the run while the terminal's answers are on their
    # way (a fifth of a second, as over a long link): they are taken in
    # before the terminal is given back, so that none is echoed or left in
    # its input for the shell.
    for number in (signal.SIGTERM, signal.SIGQUIT):
        what = signal.Signals(number).name
        terminal = StalledTerminal(program, ["--terminal"], answer_delay=0.2)
        try:
            terminal.wait_for_picture(what)
            wait_for(lambda: terminal.owed > 0, 10, f"an answer owed ({what})",
                     interval=0.005)
            terminal.process.send_signal(number)
            code, _ = terminal.ended(5)
            check(code == -number, f"{what}: status {code}, expected {-number}")
            wait_for(lambda: terminal.owed == 0, 5, "the answers to come")
            echoed = terminal.text()[-400:].decode(errors="replace")
            check("^[[0n" not in echoed, f"{what}: an answer was echoed: {echoed[-80:]!r}")
            terminal.check_restored(what)
            settings = termios.tcgetattr(terminal.slave)
            tty.setraw(terminal.slave)
            os.set_blocking(terminal.slave, False)
            try:
                left = os.read(terminal.slave, 1024)
            except BlockingIOError:
                left = b""
            finally:
                termios.tcsetattr(terminal.slave, termios.TCSANOW, settings)
            check(left == b"", f"{what}: {left!r} left in the terminal's input")
        finally:
            terminal.close()


def case_stalled_terminal(program, tmux):
    # The terminal found by its name, as nearly always.
    stalled_runs(program, [((), "")])


# Where the terminal's name cannot be found (no /dev/pts in this mount
# namespace): the program opens it by its descriptor in /proc, or without
# /proc either, makes standard output non-blocking for the run.
HIDDEN = (("without its name", "mount -t tmpfs tmpfs /dev/pts"),
          ("without its name or /proc", "mount -t tmpfs tmpfs /dev/pts && "
                                        "mount -t tmpfs tmpfs /proc"))


def case_stalled_terminal_without_its_name(program, tmux):
    namespace = ["unshare", "--mount", "--map-root-user"]
    if subprocess.run([*namespace, "true"], capture_output=True).returncode != 0:
        print("skipped: no mount namespaces here")
        return
    wrappers = []
    for where, hide in HIDDEN:
        if "/proc" in where and processes.sanitized(program):
            print(f"skipped {where}: the sanitizer cannot start without /proc")
            continue
        wrappers.append(([*namespace, "sh", "-c", hide + ' && exec "$0" "$@"'], f", {where}"))
    stalled_runs(program, wrappers)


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


# Keeping a landscape: its name in the status line once the picture is
# finished and in the terminal's title; what --landscape refuses.

LANDSCAPE = "12:34:56.78"
LANDSCAPE_SHOWN = re.compile(r"Landscape (\d\d:\d\d:\d\d\.\d\d)")


def landscape_in_status(tmux):
    """The landscape's name at the end of the line under the picture, else None."""
    return landscape_under(coloured_screen(tmux))


def landscape_under(coloured):
    """The landscape's name at the end of the line under the picture of one
    capture of the screen, else None."""
    plain = ESCAPE.sub("", coloured)
    extent = picture_extent(coloured)
    lines = plain.split("\n")
    if not extent or extent[-1][0] + 1 >= len(lines):
        return None
    match = LANDSCAPE_SHOWN.search(lines[extent[-1][0] + 1])
    return match.group(1) if match else None


def case_landscape_named(program, tmux):
    # The status line names the landscape once the picture is finished, the
    # pane's title names it while the picture shows, and the title is given
    # back at the end.
    title = tmux.value("pane_title")
    tmux.start(f"{program} --terminal --fast --landscape {LANDSCAPE}",
               env={"TERM": "tmux-256color"})
    shown = wait_for(lambda: landscape_in_status(tmux), 30, "the name under the picture")
    check(shown == LANDSCAPE, f"the status line names {shown}")
    check(tmux.value("pane_title") == f"Landform {LANDSCAPE}",
          f"pane title {tmux.value('pane_title')!r}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    check(tmux.value("pane_title") == title,
          f"pane title {tmux.value('pane_title')!r} after the run, not {title!r}")


def case_landscape_of_a_plain_run(program, tmux):
    # Without the option: no name under the picture while it is made; once
    # it is finished, the name the title has said since the clock was read.
    tmux.start(f"{program} --terminal")
    shading = wait_for(lambda: (lambda text: text if STATUS_TEXT in text else None)(
        ESCAPE.sub("", coloured_screen(tmux))), 30, "the shading's message")
    check(not LANDSCAPE_SHOWN.search(shading), "a name under the picture while it is shaded")
    shown = wait_for(lambda: landscape_in_status(tmux), 30, "the name under the picture")
    check(tmux.value("pane_title") == f"Landform {shown}",
          f"the status line names {shown}, the title is {tmux.value('pane_title')!r}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def case_landscape_refused(program, tmux):
    # Each value that names no landscape: a message that says why (the
    # user's text with its control characters shown, not sent), exit code 2,
    # and nothing drawn: the message is all the pane shows.
    import shlex  # pylint: disable=import-outside-toplevel
    from e2e.images import write_png  # pylint: disable=import-outside-toplevel

    with tempfile.TemporaryDirectory() as directory:
        def made(name, contents):
            path = os.path.join(directory, name)
            with open(path, "wb") as out:
                out.write(contents)
            return path

        plain_png = os.path.join(directory, "plain.png")
        write_png(plain_png, 2, 2, [b"\0" * 6, b"\0" * 6])
        with open(plain_png, "rb") as png:
            cut = png.read()[:40]
        fifo = os.path.join(directory, "fifo.png")
        os.mkfifo(fifo)
        cases = (
            ("25:00:00.00", "the hours of a landscape's name go from 00 to 23, not 25"),
            ("12:34:60.00", "the seconds of a landscape's name go from 00 to 59, not 60"),
            ("12:34:56", "a landscape's name is written HH:MM:SS.hh"),
            ("noon", "'noon' is neither a landscape's name (HH:MM:SS.hh) nor a file"),
            ("$(printf 'a\\033[31mred')", "'a\\x1b[31mred' is neither a landscape's name"),
            (os.path.join(directory, "gone.png"), "cannot open it: No such file or directory"),
            (directory, "it is a directory, not a PNG file"),
            (made("notes.png", b"some notes\n"), "it is not a PNG file"),
            (plain_png, "the PNG file holds no Landscape text"),
            (made("cut.png", cut), "the PNG file is damaged"),
            ("/proc/self/mem", "cannot read it: Input/output error"),
            (fifo, "it is not a regular file"),
        )
        for value, said in cases:
            quoted = value if value.startswith("$(") else shlex.quote(value)
            for command in (f"{program} --landscape {quoted}",
                            f"{program} --landscape={quoted}"):
                refused(tmux, command, said)
        refused(tmux, f"{program} --landscape", "--landscape needs a landscape's name")


SLIDESHOW = ("12:34:56.78", "12:34:56.79", "12:34:56.80", "12:34:56.81", "12:34:56.82",
             "12:34:56.83", "12:34:56.84", "12:34:56.85")


def case_slideshow(program, tmux):
    # --again 1 with a name: that landscape and the next ones in order, each
    # finished picture the one a run of its name alone shows, its name under
    # it and in the title for its pause; a key in a pause ends the run with
    # the notice. A picture is judged only when the program is in that
    # landscape's pause both before and after it is captured; one the test
    # was too slow for is passed by.
    def finished_as(command):
        tmux.start(command)
        return wait_for_finished_picture(tmux, 30)

    # In 256 colours, which a busy machine's slow pty cannot make fewer.
    references = {}
    for name in SLIDESHOW[:4]:
        references[name] = looks(finished_as(
            f"{program} --terminal --fast --colour=256 --landscape {name}"))
        tmux.keys("x")
        check(tmux.exit_status(10) == 0, f"the run of {name} did not end with 0")

    tmux.start(f"{program} --terminal --fast --colour=256 --again 1 --landscape {SLIDESHOW[0]}")
    seen, judged = [], []

    def paused():
        # The picture and the name under it from one capture: a pause may end,
        # and the next landscape grow and reach its own, between two.
        shown = finished_screen(tmux)()
        name = shown and landscape_under(shown)
        if name and name not in seen:
            seen.append(name)
        return shown if name and name != (judged or [None])[-1] else None

    while len(judged) < 3:
        check(len(seen) < len(references), f"judged only {judged} of {seen}")
        shown = wait_for(paused, 30, f"a pause after {seen}", interval=0.01)
        name = seen[-1]
        if not finished_screen(tmux)() or landscape_in_status(tmux) != name:
            continue  # passed by
        check(looks(shown) == references[name],
              f"the picture of {name} in its pause is not the one its run alone shows")
        check(tmux.value("pane_title") == f"Landform {name}",
              f"{name} shown under the title {tmux.value('pane_title')!r}")
        judged.append(name)
    check(seen == list(SLIDESHOW[:len(seen)]), f"the landscapes came as {seen}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "a key in the pause did not end the run with 0")
    check(any("Landform" in line for line in notice_lines(tmux.screen())),
          f"no notice at the end: {tmux.screen()!r}")


def refused(tmux, command, said):
    """The command, typed into a shell in the pane, ends with exit code 2
    and writes one line, the message."""
    shell(tmux)
    tmux.type(f'{command}; echo "rc=$?"')
    tmux.keys("Enter")
    code = tmux.shell_line("rc", 10, f"the end of {command}")
    lines = tmux.screen().split("\n")
    end = next(i for i, line in enumerate(lines) if line.startswith("rc="))
    shown = [line for line in lines[1:end] if line.strip()]
    check(code == "2", f"{command}: exit code {code}, not 2")
    check(len(shown) == 1 and shown[0].startswith("landform: ") and said in shown[0],
          f"{command}: the pane shows {shown}, not one line saying {said!r}")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals()), in_pane))
