#!/usr/bin/python3
"""End-to-end runs of landform in a real terminal (tmux, on a private server)
on what a fault hunt found: keys typed ahead kept for the shell, a terminal
closed under the run, a suspend that cannot stop it, and a terminal whose
writes are interrupted for ever. A case is a function case_NAME(program,
tmux) below; CMake makes a test of each."""

import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.pty_terminal import CAPABILITY, NAME, AnsweringTerminal, HeldTerminal  # noqa: E402
from e2e.tmux import in_pane  # noqa: E402
from pane_run import reach  # noqa: E402


# write() on a terminal fails with EINTR for ever once the file named by
# LANDFORM_TEST_EINTR exists; the first such failure makes the file named by
# LANDFORM_TEST_EINTR_SEEN.
EINTR_SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

ssize_t write(int fd, const void *data, size_t length) {
  static ssize_t (*real)(int, const void *, size_t);
  static int seen;
  if (real == NULL) {
    real = (ssize_t (*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
  }
  const char *trigger = getenv("LANDFORM_TEST_EINTR");
  struct stat info;
  if (trigger != NULL && stat(trigger, &info) == 0 && isatty(fd)) {
    if (!seen) {
      seen = 1;
      close(open(getenv("LANDFORM_TEST_EINTR_SEEN"), O_CREAT | O_WRONLY, 0600));
    }
    errno = EINTR;
    return -1;
  }
  return real(fd, data, length);
}
"""


def build_shim(directory, source, name):
    """A preloadable library made from C source, in directory."""
    path = os.path.join(directory, name + ".c")
    with open(path, "w") as file:
        file.write(source)
    library = os.path.join(directory, name + ".so")
    result = subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", library, path, "-ldl"],
                            capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, f"cannot build {name}: {result.stderr}")
    return library


def pane_end(tmux, timeout):
    """How the pane's process ended: ('exit', code) or ('signal', number)."""
    def ended():
        if tmux.value("pane_dead") != "1":
            return None
        number = tmux.value("pane_dead_signal")
        if number and number != "0":
            return ("signal", int(number))
        status = tmux.value("pane_dead_status")
        if status:
            return ("exit", int(status))
        # tmux at times misses the child's end until another child of its
        # own ends: give it one.
        tmux.run("run-shell", "true")
        return None
    return wait_for(ended, timeout, "the program to end")


def start_watched(tmux, program, options, env=None):
    """The program as the pane's own process; its PID."""
    tmux.start(f"exec {program} {options}", env=env)
    pid = tmux.pane_pid()
    tmux.watch(pid, program)
    return pid


def case_interrupted_writes_give_way(program, tmux):
    """Every write to the terminal interrupted for ever, while the picture
    grows: SIGTERM and SIGHUP still end the run by themselves, and Ctrl-C
    with 255, within the run's deadline for its end."""
    if processes.sanitized(program):
        print("sanitizer build: its runtime must be the first library loaded")
        return
    with tempfile.TemporaryDirectory(prefix="landform-eintr-") as directory:
        shim = build_shim(directory, EINTR_SHIM, "eintr")
        for sent, expected in ((signal.SIGTERM, ("signal", signal.SIGTERM)),
                               (signal.SIGHUP, ("signal", signal.SIGHUP)),
                               (signal.SIGINT, ("exit", 255))):
            name = signal.Signals(sent).name
            trigger = os.path.join(directory, f"{name}.on")
            seen = os.path.join(directory, f"{name}.seen")
            pid = start_watched(tmux, program, "--terminal",
                                env={"LD_PRELOAD": shim, "LANDFORM_TEST_EINTR": trigger,
                                     "LANDFORM_TEST_EINTR_SEEN": seen})
            wait_for(lambda: "Generating altitudes" in tmux.screen(), 20, "the picture to grow")
            with open(trigger, "w"):
                pass
            wait_for(lambda: os.path.exists(seen), 10, f"{name}: a write interrupted")
            os.kill(pid, sent)
            # The end's own deadlines are 0.5 s (a signal) and 1.5 s (Ctrl-Break).
            end = pane_end(tmux, 10)
            check(end == expected, f"{name}: ended by {end}, expected {expected}")


# Runs the program (argv[2:]) with SIGHUP as whoever started it had it, itself
# surviving the hang-up, and writes how the program ended into argv[1]: its
# exit code, or minus the signal that ended it.
REPORTER = """
import signal, subprocess, sys
had = signal.signal(signal.SIGHUP, signal.SIG_IGN)
ended = subprocess.run(sys.argv[2:], preexec_fn=lambda: signal.signal(signal.SIGHUP, had))
with open(sys.argv[1] + ".new", "w") as out:
    out.write(str(ended.returncode))
import os
os.rename(sys.argv[1] + ".new", sys.argv[1])
"""


def case_hang_up_ends_by_sighup(program, tmux):
    """The terminal closed under the run (its pane killed), while the heights
    grow and while the run waits for a key, with SIGHUP taken and with it
    ignored (so that only the keyboard's end tells): the run ends by SIGHUP,
    never as Ctrl-Break."""
    tmux.keep_server()
    with tempfile.TemporaryDirectory(prefix="landform-hang-up-") as directory:
        reporter = os.path.join(directory, "reporter.py")
        with open(reporter, "w") as file:
            file.write(REPORTER)
        for stage, options in (("generation", "--terminal"), ("final wait", "--fast --terminal")):
            for before in ("", "trap '' HUP; "):
                what = f"{stage}{', SIGHUP ignored' if before else ''}"
                result = os.path.join(directory, f"{len(os.listdir(directory))}.end")
                tmux.target = tmux.new_window(
                    f"{before}exec /usr/bin/python3 {reporter} {result} {program} {options}")

                def started():
                    found = [pid for pid in processes.children(tmux.pane_pid())
                             if processes.runs(pid, program)]
                    return found[0] if found else None
                pid = wait_for(started, 10, f"{what}: the program to start")
                tmux.watch(pid, program)
                reach(tmux, pid, stage)
                tmux.run("kill-pane", "-t", tmux.target)

                def ended():
                    try:
                        with open(result) as file:
                            return int(file.read())
                    except FileNotFoundError:
                        return None
                code = wait_for(ended, 10, f"{what}: the program to end")
                check(code == -signal.SIGHUP,
                      f"{what}: ended with {code}, not by SIGHUP ({-signal.SIGHUP})")


def bash_prompt(tmux):
    tmux.start("env PS1='$ ' bash --norc --noprofile")
    wait_for(lambda: tmux.screen().startswith("$"), 10, "the shell's prompt")


# What a person types after the key that ends the run, at once: the next
# command for the shell.
TYPED_AHEAD = "echo KEPT"


def case_typed_ahead_kept_for_the_shell(program, tmux):
    """A key that cuts the drawing or the shading short (or Ctrl-C, which
    breaks the run off), then the next command typed at once, as a person
    types on: the run takes its key and nothing more, and the shell runs the
    command."""
    for stage, seen, key in (("drawing", "Generating altitudes", "q"),
                             ("shading", "Generating shadows", "q"),
                             ("drawing, Ctrl-C", "Generating altitudes", "C-c")):
        bash_prompt(tmux)
        tmux.type(f'{program} --terminal; echo "RC=$?"')
        tmux.keys("Enter")
        wait_for(lambda: seen in tmux.screen(), 30, f"{stage}: the picture at {seen}")
        tmux.keys(key, *TYPED_AHEAD, "Enter")
        code = tmux.shell_line("RC", 10, f"{stage}: the run to end")
        check(code == ("255" if key == "C-c" else "0"), f"{stage}: exit code {code}")

        def kept():
            lines = [line for line in tmux.screen(history=True).split("\n") if line.strip()]
            after = lines[next(i for i, line in enumerate(lines) if line.startswith("RC=")) + 1:]
            return after if any(line == "KEPT" for line in after) else None
        try:
            wait_for(kept, 20, f"{stage}: the shell to run what was typed ahead")
        except Failure:
            screen = [line for line in tmux.screen().split("\n") if line.strip()]
            raise Failure(f"{stage}: the shell did not get {TYPED_AHEAD!r}: {screen[-3:]}") \
                from None


def case_suspend_without_job_control(program, tmux):
    """Ctrl-Z where nothing can stop the run (no job control), typed with a
    key after it while the terminal owes answers: the suspend gives back the
    key it read while it waited for them, and the key ends the run."""
    terminal = HeldTerminal(program, ["--terminal"])
    try:
        wait_for(lambda: terminal.owes() or terminal.process.poll() is not None, 20,
                 "a status request")
        check(terminal.process.poll() is None, f"ended early: {terminal.process.poll()}")
        terminal.type(b"\x1ax")
        try:
            code = terminal.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("the key typed after Ctrl-Z did not end the run") from None
        check(code == 0, f"exit status {code}")
    finally:
        terminal.close()


# Reads what is waiting in the terminal's input without waiting for more, as
# the shell would read it next, and shows it as pending[HEX].
PENDING = """
import os, sys, termios, tty
saved = termios.tcgetattr(0)
tty.setraw(0, termios.TCSANOW)  # TCSAFLUSH would throw it away
os.set_blocking(0, False)
data = b""
try:
    while True:
        chunk = os.read(0, 65536)
        if not chunk:
            break
        data += chunk
except BlockingIOError:
    pass
finally:
    os.set_blocking(0, True)
    termios.tcsetattr(0, termios.TCSANOW, saved)
sys.stdout.write("pending[" + data.hex() + "]\\r\\n")
"""

def run_in_shell(terminal, program, directory, options="--terminal"):
    """The program started from the terminal's shell, then its status and
    what is left in the terminal's input; its PID once it runs."""
    pending = os.path.join(directory, "pending.py")
    with open(pending, "w") as file:
        file.write(PENDING)
    pid_file = os.path.join(directory, "pid")
    with contextlib.suppress(FileNotFoundError):
        os.unlink(pid_file)
    terminal.command(f"sh -c 'echo $$ > {pid_file}; exec {program} {options}'; "
                     f"printf '\\nrc=%s\\n' \"$?\"; /usr/bin/python3 {pending}")

    def started():
        try:
            with open(pid_file) as file:
                pid = int(file.read())
        except (FileNotFoundError, ValueError):
            return None
        return pid if processes.runs(pid, program) else None
    return wait_for(started, 10, "the program to start", interval=0.002)


# Typed after the key that ends the run: what the shell must find, all of it.
KEPT = b"echo KEPT"
# How each way of breaking off a run ends it, as the shell reports it.
BREAKS = (("Ctrl-C", b"\x03", "255"), ("Ctrl-\\", b"\x1c", str(128 + signal.SIGQUIT)),
          ("Ctrl-Z", b"\x1a", str(128 + signal.SIGTSTP)),
          ("SIGTERM", signal.SIGTERM, str(128 + signal.SIGTERM)),
          ("SIGHUP", signal.SIGHUP, str(128 + signal.SIGHUP)))


def break_off(terminal, pid, how):
    if isinstance(how, bytes):
        terminal.type(how + KEPT)
    else:
        terminal.type(KEPT)
        os.kill(pid, how)


def check_left(terminal, what, status):
    code = terminal.line("rc", 10, f"{what}: the run to end")
    check(code == status, f"{what}: exit status {code}, expected {status}")
    left = bytes.fromhex(terminal.line("pending", 10, f"{what}: what was left"))
    check(left == KEPT, f"{what}: the shell would read {left!r}, not {KEPT!r}")


def case_late_answers_never_reach_the_shell(program, tmux):
    """A run broken off while the answers to its questions are on their way
    (a terminal 300 ms away), in each round of them, by Ctrl-C, Ctrl-\\ and
    Ctrl-Z typed as keys and by SIGTERM and SIGHUP: the shell finds what
    was typed after and nothing of the answers."""
    with tempfile.TemporaryDirectory(prefix="landform-late-") as directory:
        for what, how, status in BREAKS:
            for question, round_name in ((b"\x1b[>0q", "first"), (b"\x1bP$qm\x1b\\", "second")):
                stage = f"{what}, {round_name} round"
                terminal = AnsweringTerminal(delay=0.3)
                try:
                    pid = run_in_shell(terminal, program, directory)
                    wait_for(lambda: terminal.times_asked(question) > 0, 10,
                             f"{stage}: the question", interval=0.002)
                    break_off(terminal, pid, how)
                    check_left(terminal, stage, status)
                finally:
                    terminal.close()


# Answers a terminal might send, with a command, escapes or 8-bit controls
# inside: none of it may act.
CRAFTED = (
    ("a name with a command", b"\x1bP>|\rtouch PWNED\r\x1b\\", CAPABILITY),
    ("a name with an escape inside", b"\x1bP>|ab\x1bcd\x1b\\", CAPABILITY),
    ("a name in 8-bit controls", b"\x90>|XTerm(379)\x9c", CAPABILITY),
    ("a capability with a sequence inside", NAME, b"\x1bP1+r524742=\x1b[31m\rtouch PWNED\r\x1b\\"),
)


def case_crafted_answers_run_nothing(program, tmux):
    """Crafted answers to the questions, on their way (300 ms) when SIGTERM
    ends the run, or read in a run that a key then cuts short: nothing
    runs, and the shell finds only what was typed."""
    with tempfile.TemporaryDirectory(prefix="landform-crafted-") as directory:
        for what, name, capability in CRAFTED:
            for ending in ("SIGTERM", "a key"):
                stage = f"{what}, {ending}"
                terminal = AnsweringTerminal(delay=0.3, name=name, capability=capability)
                try:
                    terminal.command(f"cd {directory}")
                    pid = run_in_shell(terminal, program, directory)
                    wait_for(lambda: terminal.times_asked(b"\x1b[>0q") > 0, 10,
                             f"{stage}: the question", interval=0.002)
                    if ending == "SIGTERM":
                        break_off(terminal, pid, signal.SIGTERM)
                        check_left(terminal, stage, str(128 + signal.SIGTERM))
                    else:
                        # Both rounds asked and a frame sent: the run is on.
                        wait_for(lambda: terminal.times_asked(b"\x1b[5n") >= 3, 10,
                                 f"{stage}: the first frame", interval=0.002)
                        terminal.type(b"x" + KEPT)
                        check_left(terminal, stage, "0")
                finally:
                    terminal.close()
                check(not os.path.exists(os.path.join(directory, "PWNED")),
                      f"{stage}: a command in the answer ran")


def end_or_stop(pid, timeout):
    """The Moment the program ended or stopped."""
    return processes.state_reached(pid, "TtZX", timeout, "the program to end or stop")[0]


# The promise: the keys that break a run off act this soon, whatever the tty
# throws away when it makes them a signal.
BREAK_KEY_LIMIT = 0.1


def case_break_keys_act_at_once(program, tmux):
    """Ctrl-C, Ctrl-\\ and Ctrl-Z typed as keys while the picture grows, ten
    times each, on a terminal that answers at once: each ends (or stops) the
    run within a tenth of a second of the program's own time, although the
    tty flushes the answers owed, and the keys typed after it reach the
    shell."""
    with tempfile.TemporaryDirectory(prefix="landform-break-") as directory:
        for what, key, status in BREAKS[:3]:
            times = []
            for run in range(10):
                stage = f"{what}, run {run + 1}"
                terminal = AnsweringTerminal()
                try:
                    pid = run_in_shell(terminal, program, directory)
                    wait_for(lambda: terminal.times_asked(b"\x1b[5n") >= 4, 10,
                             f"{stage}: the picture to grow", interval=0.002)
                    start = processes.moment(pid)
                    terminal.type(key + KEPT)
                    taken = processes.took(start, end_or_stop(pid, 10))
                    times.append(taken)
                    check_left(terminal, stage, status)
                    check(taken < BREAK_KEY_LIMIT,
                          f"{stage}: took {1000 * taken:.0f} ms, expected < "
                          f"{1000 * BREAK_KEY_LIMIT:.0f} ms")
                finally:
                    terminal.close()
            print(f"{what}: {', '.join(f'{1000 * t:.0f}' for t in times)} ms")


# However large a terminal says it is, the run costs memory as an ordinary
# one does: the picture is no larger than one cell a pixel.
SIZES = ((80, 24), (1000, 1000), (10000, 10000), (65535, 65535))
MORE_MEMORY_MB = 10
SETTINGS = re.compile(rb"[\r\n]([0-9a-f:]{40,})\r")  # stty -g


def case_any_terminal_size(program, tmux):
    """A terminal of 80 x 24, then ones reporting 1000, 10000 and 65535
    cells each way: each run finishes its picture within 10 MB of the
    80 x 24 run's peak (in the sanitizer build, only finishes), ends by a
    key with exit 0, and gives the terminal back as it was."""
    peaks = []
    with tempfile.TemporaryDirectory(prefix="landform-size-") as directory:
        for columns, rows in SIZES:
            what = f"{columns} x {rows}"
            terminal = AnsweringTerminal(size=(columns, rows))
            try:
                terminal.command("stty -g")
                before = wait_for(lambda: SETTINGS.search(terminal.text()), 10,
                                  f"{what}: the settings").group(1)
                pid = run_in_shell(terminal, program, directory, "--fast --terminal")
                processes.wait_until_waiting(pid, 60)
                peak = int(processes.status_field(pid, "VmHWM"))
                peaks.append(peak)
                terminal.type(b"x")
                code = terminal.line("rc", 10, f"{what}: the run to end")
                check(code == "0", f"{what}: exit status {code}")
                left = terminal.line("pending", 10, f"{what}: what was left")
                check(left == "", f"{what}: {bytes.fromhex(left)!r} left for the shell")
                terminal.command("stty -g")
                after = wait_for(lambda: SETTINGS.search(terminal.text()[terminal.mark:]), 10,
                                 f"{what}: the settings afterwards").group(1)
                check(after == before, f"{what}: the terminal's settings were not given back")
            finally:
                terminal.close()
            print(f"{what}: peak {peak / 1024:.1f} MB")
            # The sanitizers' shadow memory and quarantine multiply every
            # allocation: the promise is the program's own.
            check(processes.sanitized(program) or peak - peaks[0] <= MORE_MEMORY_MB * 1024,
                  f"{what}: peak {peak / 1024:.1f} MB, more than {MORE_MEMORY_MB} MB over "
                  f"the {peaks[0] / 1024:.1f} MB of 80 x 24")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals()), in_pane))
