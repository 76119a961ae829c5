#!/usr/bin/python3
"""End-to-end runs of landform in a real terminal, tmux on a private server:
the run and its picture (its layout, the status line, the notice, the
alternate screen or none), the landscape it names, refuses and shows one
after another, and a run short of memory.

A case is a function case_NAME(program, tmux) below, its pane of its own
(tests/e2e/README.md); CMake makes a test of each."""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.pane import coloured_rows, coloured_screen, looks, picture_extent  # noqa: E402
from e2e.tmux import ESCAPE, in_pane  # noqa: E402
from pane_run import (LANDSCAPE, LANDSCAPE_SHOWN, PACED_RUN_SECONDS, STATUS_TEXT,  # noqa: E402
                      check_layout, check_restored, finished_screen, no_alternate_screen,
                      notice_lines, run_from_shell, shell, status_line,
                      wait_for_finished_picture, wait_for_finished_screen)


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


# Keeping a landscape: its name in the status line once the picture is
# finished and in the terminal's title; what --landscape refuses.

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
