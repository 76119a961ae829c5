"""A real terminal for a case: a tmux server of its own (its own -L socket
name, no configuration file) with one session, t, whose pane runs the command
under test. The server, what it ran and its socket go when the case ends."""

import contextlib
import fcntl
import itertools
import os
import re
import signal
import struct
import subprocess
import termios
import time

from . import processes
from .checks import Failure, wait_for
from .environment import DISPLAYS, scrubbed

_servers = itertools.count()
# A colour or cursor sequence, to read a screen as plain text.
ESCAPE = re.compile(r"\x1b\[[0-9;:]*[A-Za-z]")
# What a pane never inherits: an enclosing tmux, a shell start-up file.
_DROPPED = ("TMUX", "TMUX_PANE", "ENV")


class Tmux:
    def __init__(self, purpose, columns=200, rows=60, env=None):
        """A server named after its purpose and this process; `env` is the
        environment of the server and its panes (by default this one's with
        no display)."""
        self.name = f"landform-{purpose}-{os.getpid()}-{next(_servers)}"
        self.socket = None
        self.target = "t"  # the pane the program runs in
        self.programs = []  # (PID, executable) of runs to end should a case fail
        self.program = None  # the program under test, as the driver names it
        self.env = scrubbed(_DROPPED + (DISPLAYS if env is None else ()), env)
        try:
            self.run("new-session", "-d", "-s", "t", "-x", str(columns), "-y", str(rows),
                     "-e", "LANG=C.UTF-8", "exec cat")
            self.socket = self.run("display-message", "-p", "#{socket_path}").strip()
            self.run("set-option", "-g", "remain-on-exit", "on")
        except BaseException:
            self.kill()
            raise

    def keep_server(self):
        """A window of its own that holds the server up however the case's
        panes end: cat, reading a terminal nobody types into, until the
        server goes."""
        self.run("new-window", "-d", "-t", "t:", "exec cat")

    def new_window(self, command):
        """A window of the session running command in its pane: the pane's
        id, to make it the target."""
        return self.run("new-window", "-P", "-F", "#{pane_id}", "-t", "t:", command).strip()

    def run(self, *args):
        """One tmux command on this server; its output."""
        result = subprocess.run(["tmux", "-L", self.name, "-f", "/dev/null", *args],
                                capture_output=True, text=True, timeout=30, env=self.env)
        if result.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def start(self, command, env=None):
        """Runs a shell command as the pane's process, in place of what ran
        there, with these variables (e.g. TERM) set on top."""
        settings = [part for key, value in (env or {}).items() for part in ("-e", f"{key}={value}")]
        self.run("respawn-pane", "-k", *settings, "-t", self.target, command)
        self.run("clear-history", "-t", self.target)

    def watch(self, pid, executable):
        """A run of the program to be killed, should the case end before it."""
        self.programs.append((pid, executable))

    def resize(self, columns, rows, wait=True):
        """The window and its pane resized; with `wait`, once the pane's
        terminal has the new size (tmux sets it up to a quarter of a second
        after the command) and so the program on it has been told
        (SIGWINCH). A dead pane has no terminal to wait for."""
        self.run("resize-window", "-t", "t", "-x", str(columns), "-y", str(rows))
        path = self.value("pane_tty")
        if not wait or self.value("pane_dead") == "1":
            return

        def resized():
            try:
                terminal = os.open(path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
            except FileNotFoundError:
                return True  # the pane's program has ended since
            try:
                size = struct.unpack("HHHH", fcntl.ioctl(terminal, termios.TIOCGWINSZ, b"\0" * 8))
            finally:
                os.close(terminal)
            return size[:2] == (rows, columns)
        wait_for(resized, 10, f"the pane's terminal at {columns} x {rows}", interval=0.005)

    def keys(self, *names):
        self.run("send-keys", "-t", self.target, *names)

    def type(self, text):
        self.run("send-keys", "-t", self.target, "-l", text)

    def value(self, name):
        """A format variable of the pane, e.g. pane_pid or alternate_on."""
        return self.run("display-message", "-p", "-t", self.target, "#{" + name + "}").strip()

    def pane_pid(self):
        return int(self.value("pane_pid"))

    def screen(self, escapes=False, history=False, joined=False):
        """The pane's text: with its colours and attributes as escape
        sequences, with what scrolled away, with wrapped lines joined."""
        args = ["capture-pane", "-p", "-t", self.target]
        if escapes:
            args.append("-e")
        if joined:
            args.append("-J")
        if history:
            args += ["-S", "-"]
        return self.run(*args)

    def exit_status(self, timeout):
        """The pane process's exit status once it has ended."""
        dead_since = [None]

        def dead():
            if self.value("pane_dead") != "1":
                return None
            status = self.value("pane_dead_status")
            if status:
                return int(status)
            # tmux sees the pty close first and at times misses the child's
            # exit until another child of its own ends: give it one.
            now = time.monotonic()
            if dead_since[0] is None:
                dead_since[0] = now
            elif now - dead_since[0] > 0.3:
                self.run("run-shell", "true")
                dead_since[0] = now
            return None
        return wait_for(dead, timeout, "the program to end")

    def shell_line(self, name, timeout, what):
        """The value of the first line NAME=VALUE or NAME[VALUE] on the screen
        (what a shell in the pane reports with echo)."""
        pattern = re.compile(r"^" + re.escape(name) + r"(?:=(\d+)|\[(.*)\])$", re.M)

        def found():
            match = pattern.search(self.screen())
            if match is None:
                return None
            return match.group(1) if match.group(1) is not None else match.group(2)
        return wait_for(found, timeout, what)

    def server_pid(self):
        return int(self.run("display-message", "-p", "#{pid}").strip())

    def program_pid(self, executable, timeout=10):
        """The PID of the run of this executable in the pane: the pane's own
        process or one started under it (by a shell, script, screen), once
        it runs; watched, to be killed should the case fail."""
        pid = wait_for(lambda: processes.running(
            executable, [self.pane_pid(), *processes.descendants(self.pane_pid())]),
            timeout, f"{os.path.basename(executable)} to run in the pane")
        self.watch(pid, executable)
        return pid

    def drained(self, pid=None):
        """All that was written to the pane's terminal has been read by tmux,
        and so is on its screen; with the PID of a program on another
        terminal under the pane (script's, screen's), all it wrote there has
        been read from that terminal too."""
        server = self.server_pid()
        masters = processes.terminal_masters(int(self.value("pane_tty")[len("/dev/pts/"):]),
                                             [server])
        if pid is not None:
            index = processes.terminal_index(pid, 1)
            if index is not None:
                masters += processes.terminal_masters(
                    index, [server, *processes.descendants(self.pane_pid())])
        return bool(masters) and processes.taken_in(masters)

    def kill(self):
        subprocess.run(["tmux", "-L", self.name, "kill-server"], capture_output=True,
                       timeout=30, env=self.env)
        for pid, executable in self.programs:
            if processes.runs(pid, executable):
                os.kill(pid, signal.SIGKILL)
        if self.socket:
            try:
                os.unlink(self.socket)  # tmux leaves it behind
            except FileNotFoundError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.kill()


@contextlib.contextmanager
def in_pane(name, program):
    """Each case's terminal: a tmux server of its own, 200 x 60, whose screen
    is shown should the case fail."""
    with Tmux(f"e2e-{name}") as tmux:
        tmux.program = program
        try:
            yield tmux
        except Failure:
            with contextlib.suppress(Failure):
                print("--- screen ---")
                print(ESCAPE.sub("", tmux.screen(history=True)))
            raise
