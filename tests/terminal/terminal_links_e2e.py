#!/usr/bin/python3
"""End-to-end runs of landform over slow and stalled links: a terminal read at
20 KB/s (script's pty, then pv), a link whose buffer is outside the pty, as
over ssh, where only the answers show how much is on its way, and a pty
terminal that stops reading or answers late (e2e/pty_terminal.py): a key's
result never waits behind the link, the colour depth is one, a stalled run
still ends in time.

A case is a function case_NAME(program, tmux) below, its pane of its own
(tests/e2e/README.md); CMake makes a test of each."""

import os
import re
import shutil
import signal
import subprocess
import sys
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes, time_scale  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.pane import TRUE_COLOUR, coloured_screen, picture_extent  # noqa: E402
from e2e.pty_terminal import LinkOutsideThePty, StalledTerminal  # noqa: E402
from e2e.tmux import in_pane  # noqa: E402


def slow_link(tmux, program, env=None):
    """Runs the program with its terminal read at 20 KB/s (script's pty, then
    pv, copying through its own buffer, so that its read and written counts
    tell what it holds): the shell reports its exit code as rc=N. pv's
    errors go elsewhere: it sets TOSTOP on the terminal its errors go to, by
    reading the settings and writing them back, and that races with script
    making the same terminal raw; when pv writes last, the pane's terminal
    stays cooked and holds the key in its line, unread (seen under load)."""
    settings = "".join(f"{key}={value} " for key, value in (env or {}).items())
    tmux.start(f"bash -c '{settings}script -qfec \"{program} --terminal\" /dev/null | "
               "pv -qCL 20k 2>/dev/null; echo rc=${PIPESTATUS[0]}'")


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
                            stderr=subprocess.DEVNULL,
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


# Images as mlterm, kitty and iTerm2 take them.
IMAGES = re.compile(rb"\x1bP[0-9;]*q|\x1b_Ga=T|\x1b\]1337;File=")


def over_a_slow_link(program, env_extra, rate="5k", key_in_shading=True, options=()):
    """The program over a link outside the pty (LinkOutsideThePty) at rate;
    a key well into the shading (or at the wait for it, and only then
    without key_in_shading). What was delivered, the most that was on its
    way at once (and after how much), and what had been delivered when the
    picture was finished (None when the key came first)."""
    most, most_at = 0, 0
    pressed, finished = False, None
    deadline = time.monotonic() + 90
    with LinkOutsideThePty(program, options, env_extra, rate) as link:
        seen = link.delivered
        while time.monotonic() < deadline:
            if link.step(0.05) is None:
                break
            shading = seen.find(b"shadows")
            if key_in_shading and not pressed and shading >= 0 and len(seen) - shading >= 16000:
                link.type(b"x")  # well into the shading, which fills every frame
                pressed = True
            if link.idle and not pressed and link.pty_open and not link.queue and \
                    link.on_its_way == 0 and processes.blocked_reading(link.pid):
                finished = len(seen)  # the picture finished first, all of it delivered
                link.type(b"x")
                pressed = True
            if link.on_its_way > most:
                most, most_at = link.on_its_way, len(seen)
        check(pressed, f"no key was pressed: the picture did not come in time ({len(seen)} bytes)")
        check(b"a fractal landscape" in seen,
              f"no notice came through the link in time ({len(seen)} bytes)")
        # Its output has ended, so has it, or it will within the end's deadline.
        code = link.wait(30)
        check(code is not None, "the run went on 30 s after its output had ended")
        check(code == 0, f"exit status {code}")
    return bytes(seen), most, most_at, finished


def case_link_outside_the_pty(program, tmux):
    # What the program has written and the terminal not yet seen, over 5 KB/s,
    # stays within about 100 ms of the link (a window of at least 512 bytes,
    # 1 KB before the first answer, and the frame that may go with half of it
    # owed) all through the picture and after a key well into the shading;
    # before, 20 KB and more piled up. Bytes, not times: a busy machine makes
    # the answers slower and the window smaller, never larger.
    limit = 2048
    seen, most, most_at, _ = over_a_slow_link(program, {})
    print(f"at most {most} bytes unanswered (after {most_at} of {len(seen)} delivered)")
    check(most <= limit, f"{most} bytes were on their way at once (after {most_at} delivered)")


def case_images_over_a_slow_link(program, tmux):
    # A terminal with sixels, kitty's or iTerm2's images (as mlterm, kitty and
    # iTerm2 name themselves) over 20 KB/s outside the pty: what is on its way
    # stays within half a second of the link (a key's result behind it no
    # later), the picture goes over to cells, and until it is finished the
    # link carries no more than three times what the cells alone need (so
    # it takes no more than three times as long). Bytes, not times; one
    # landscape for all.
    limit = 10000  # half a second at 20 KB/s
    landscape = ("--landscape", "12:34:56.78")
    _, _, _, cells_finished = over_a_slow_link(program, {}, "20k", key_in_shading=False,
                                               options=landscape)
    for name, env in (("sixels", {"TERM": "mlterm"}), ("kitty", {"TERM": "xterm-kitty"}),
                      ("iTerm2", {"LC_TERMINAL": "iTerm2"})):
        seen, most, most_at, finished = over_a_slow_link(program, env, "20k",
                                                         key_in_shading=False, options=landscape)
        print(f"{name}: at most {most} bytes on their way (after {most_at} of {len(seen)}); "
              f"finished after {finished} bytes, cells after {cells_finished}")
        check(IMAGES.search(seen), f"{name}: no image was sent")
        check(b"\xe2\x96\x84" in seen, f"{name}: the picture did not go over to cells")
        check(most <= limit, f"{name}: {most} bytes were on their way at once")
        check(finished is not None and cells_finished is not None, "a picture never finished")
        check(finished <= 3 * cells_finished,
              f"{name}: {finished} bytes until the picture was finished, "
              f"cells alone {cells_finished}")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals()), in_pane))
