#!/usr/bin/python3
"""End-to-end runs of landform in a real terminal (tmux, on a private server)
on what a fault hunt found: keys typed ahead kept for the shell, a terminal
closed under the run, a suspend that cannot stop it, and a terminal whose
writes are interrupted for ever. A case is a function case_NAME(program,
tmux) below; CMake makes a test of each."""

import fcntl
import os
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.tmux import Tmux, in_pane  # noqa: E402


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
                tmux.target = tmux.run(
                    "new-window", "-P", "-F", "#{pane_id}", "-t", "t:",
                    f"{before}exec /usr/bin/python3 {reporter} {result} {program} {options}"
                ).strip()

                def started():
                    found = [pid for pid in processes.children(tmux.pane_pid())
                             if processes.runs(pid, program)]
                    return found[0] if found else None
                pid = wait_for(started, 10, f"{what}: the program to start")
                tmux.watch(pid, program)
                if stage == "generation":
                    wait_for(lambda: "Generating altitudes" in tmux.screen(), 20,
                             "the picture to grow")
                else:
                    processes.wait_until_waiting(pid, 30)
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


class HeldTerminal:
    """A pseudo-terminal of 160 x 50 that is the program's controlling
    terminal, with the program alone in its session: a process group no shell
    looks after, so that nothing can stop it (no job control). Its other end
    takes all that comes and answers no status request until answer() is
    called, so that the program owes answers for as long as a case wants."""

    STATUS_REQUEST, STATUS_ANSWER = b"\x1b[5n", b"\x1b[0n"

    def __init__(self, program, options):
        self.master, slave = os.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 160, 0, 0))
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "TMUX_PANE", "STY",
                              "COLORTERM")}
        env.update(TERM="xterm-256color", LANG="C.UTF-8")
        self.requests = 0
        self.output = b""
        self.lock = threading.Lock()

        def controlling_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        self.process = subprocess.Popen([program, *options], stdin=slave, stdout=slave,
                                        stderr=slave, env=env, preexec_fn=controlling_terminal)
        os.close(slave)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.output = (self.output + chunk)[-(1 << 20):]
                self.requests = self.output.count(self.STATUS_REQUEST)

    def owes(self):
        with self.lock:
            return self.requests > 0

    def type(self, data):
        os.write(self.master, data)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)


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


if __name__ == "__main__":
    sys.exit(main(cases_in(globals()), in_pane))
