"""A terminal of a case's or a benchmark's own on a pseudo-terminal: the
program (or a shell) runs on the pty, and this end of it stands for the
terminal. It reads all that comes, answers the questions a terminal answers
(status and cursor reports, device attributes, its name and capabilities),
and types keys into the master, where the kernel makes Ctrl-C, Ctrl-\\ and
Ctrl-Z signals (and flushes the tty) as it does for a real keyboard. And it
misbehaves as real ones do: it answers late, as over a long link
(`PtyTerminal(delay=...)`), owes its answers for ever (`HeldTerminal`), stops
reading (`StalledTerminal`), or carries the program's output over a slow
link outside the pty (`LinkOutsideThePty`), as over ssh."""

import contextlib
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import threading
import time

from . import processes, time_scale
from .checks import Failure, check, poll, wait_for
from .environment import DISPLAYS, ENCLOSING_TERMINAL, SHELL_START_UP, scrubbed

SIZE = (160, 50)  # columns, rows
STATUS_REQUEST, STATUS_ANSWER = b"\x1b[5n", b"\x1b[0n"
STATUS = {STATUS_REQUEST: STATUS_ANSWER}
# What the answering terminal says of itself (the name and the capability
# as given, to try crafted ones).
NAME = b"\x1bP>|XTerm(379)\x1b\\"
CAPABILITY = b"\x1bP1+r524742=382F382F38\x1b\\"


def questions(name=NAME, capability=CAPABILITY):
    """Every question the program asks, with what an xterm answers: device
    attributes, its name, its capabilities, the colour kept, status and
    cursor position reports."""
    return {
        b"\x1b[c": b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
        b"\x1b[>0q": name,
        b"\x1bP+q524742\x1b\\": capability,
        b"\x1bP+q5463\x1b\\": b"\x1bP0+r5463\x1b\\",
        b"\x1bP$qm\x1b\\": b"\x1bP1$r0;38:2::1:2:3m\x1b\\",
        STATUS_REQUEST: STATUS_ANSWER,
        b"\x1b[6n": b"\x1b[24;80R",
    }


def environment(*dropped, **settings):
    """What a program on the terminal gets: nothing of a display or of the
    terminal the case itself runs in (nor what else is dropped); an
    xterm-256color in UTF-8 unless settings say otherwise."""
    return scrubbed(DISPLAYS + ENCLOSING_TERMINAL + dropped,
                    **{"TERM": "xterm-256color", "LANG": "C.UTF-8", **settings})


def open_pty(size=SIZE, cell=(0, 0)):
    """A pty's (master, slave), its size set: columns x rows of cells of
    cell pixels (0 x 0: not said)."""
    master, slave = os.openpty()
    columns, rows = size
    fcntl.ioctl(master, termios.TIOCSWINSZ,
                struct.pack("HHHH", rows, columns, columns * cell[0], rows * cell[1]))
    return master, slave


def controlling_terminal():
    """For preexec_fn: standard input becomes the process's controlling
    terminal, in a session of its own."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Questions:
    """Finds the questions a terminal answers in what it reads, in the
    order they came, however its reads cut them."""

    def __init__(self, table):
        self.table = table
        self.keep = max(len(question) for question in table) - 1
        self.tail = b""

    def read(self, chunk):
        """(question, answer) of each question that ends in this chunk."""
        data = self.tail + chunk
        found = []
        for question in self.table:
            at = data.find(question)
            while at >= 0:
                if at + len(question) > len(self.tail):
                    found.append((at, question))
                at = data.find(question, at + 1)
        self.tail = data[len(data) - self.keep:] if self.keep else b""
        return [(question, self.table[question]) for _, question in sorted(found)]


class PtyTerminal:
    """A terminal of SIZE cells on a pty with a command on it, as a process
    group of a session of its own: with `controlling` the pty is that
    session's controlling terminal (with no job control: nothing can stop
    the command), else it has none and finds the pty by its name. It reads
    all that comes (`output`, `received`) and answers each question of
    `table` `delay` seconds after it has read it, in order; with answering
    off it answers nothing and only counts them. The slave end stays open
    with keep_slave, to look at the terminal's settings."""

    def __init__(self, command, env, table=None, delay=0.0, answering=True, controlling=False,
                 keep_slave=False, size=SIZE):
        self.master, slave = open_pty(size)
        self.slave = slave if keep_slave else None
        self.settings = termios.tcgetattr(slave)
        self.questions = Questions(STATUS if table is None else table)
        self.delay, self.answering = delay, answering
        self.lock = threading.Lock()
        self.wake = threading.Condition(self.lock)
        self.output = b""
        self.asked = {}  # how often each question has been read
        self.answers = []  # (when due, bytes), in order
        self.owed = 0  # answers due or being written
        self.answered = 0  # answers written
        self.reading = True
        self.closed = False
        self.process = subprocess.Popen(
            command, stdin=slave, stdout=slave, stderr=slave, env=env,
            start_new_session=not controlling,
            preexec_fn=controlling_terminal if controlling else None)
        if not keep_slave:
            os.close(slave)
        self.threads = [threading.Thread(target=self._read, daemon=True),
                        threading.Thread(target=self._answer, daemon=True)]
        for thread in self.threads:
            thread.start()

    @property
    def received(self):
        return len(self.output)

    def _read(self):
        # Never blocked in a read when reading stops: nothing more is read
        # once it has, and the descriptor's number may be another's by then.
        while self.reading:
            if not select.select([self.master], [], [], 0.01)[0]:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.output += chunk
                for question, answer in self.questions.read(chunk):
                    self.asked[question] = self.asked.get(question, 0) + 1
                    if self.answering:
                        self.answers.append((time.monotonic() + self.delay, answer))
                        self.owed += 1
                self.wake.notify()

    def _answer(self):
        with self.lock:
            while not self.closed:
                if not self.answers:
                    self.wake.wait()
                    continue
                due, answer = self.answers[0]
                left = due - time.monotonic()
                if left > 0:
                    self.wake.wait(left)
                    continue
                self.answers.pop(0)
                with contextlib.suppress(OSError):
                    os.write(self.master, answer)
                    self.answered += 1
                self.owed -= 1

    def text(self):
        with self.lock:
            return self.output

    def times_asked(self, question=STATUS_REQUEST):
        with self.lock:
            return self.asked.get(question, 0)

    def type(self, data):
        os.write(self.master, data)

    def stop_reading(self):
        self.reading = False
        self.threads[0].join()

    def close(self):
        if self.process.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.reading = False
        with self.lock:
            self.closed = True
            self.wake.notify()
        for thread in self.threads:
            thread.join()
        os.close(self.master)
        if self.slave is not None:
            os.close(self.slave)


class HeldTerminal(PtyTerminal):
    """The program alone on a terminal it has as its controlling one (no
    job control: nothing can stop it), which takes all that comes and
    answers no status request, so that the program owes answers for as long
    as a case wants."""

    def __init__(self, program, options):
        super().__init__([program, *options], environment(), answering=False, controlling=True)

    def owes(self):
        return self.times_asked() > 0


class AnsweringTerminal(PtyTerminal):
    """A job-control shell (bash -i, no start-up files) on a terminal of
    size (its controlling one) that answers every question (questions())
    `delay` seconds after it has read it; what the shell reports is read
    back by line()."""

    def __init__(self, delay=0.0, name=NAME, capability=CAPABILITY, size=SIZE):
        super().__init__(["bash", "--norc", "--noprofile", "-i"],
                         environment(*SHELL_START_UP, PS1="$ "), questions(name, capability),
                         delay, controlling=True, size=size)
        self.mark = 0
        try:
            wait_for(lambda: b"$ " in self.text(), 10, "the shell's prompt")
        except Failure:
            self.close()
            raise Failure(f"no prompt from the shell: {self.text()!r}") from None

    def line(self, name, timeout, what):
        """The value of the first NAME=VALUE or NAME[VALUE] line since the
        last command typed."""
        pattern = re.compile(rb"(?:^|\n)" + re.escape(name.encode()) + rb"(?:=(\d+)|\[(.*?)\])\r")

        def found():
            match = pattern.search(self.text()[self.mark:])
            if match is None:
                return None
            return (match.group(1) or match.group(2) or b"").decode()
        return wait_for(found, timeout, what, interval=0.005)

    def command(self, text):
        with self.lock:
            self.mark = len(self.output)
        self.type(text.encode() + b"\r")


class StalledTerminal(PtyTerminal):
    """The program on a terminal it finds by its name, which answers its
    status requests (answer_delay seconds after them, as over a long link)
    until stall(): then it takes nothing more, as a frozen terminal or a
    stalled link does. `wrapper` goes before the program's command line;
    the program's own times run at scale (time_scale)."""

    PICTURE_BEGUN = 2000

    def __init__(self, program, options, wrapper=(), answer_delay=0.0, scale=1.0):
        super().__init__([*wrapper, program, *options],
                         time_scale.environment(environment(), scale), delay=answer_delay,
                         keep_slave=True)
        self.stall_seen = None  # the Moment a write was first seen to take nothing
        self.restarts = True  # a write that takes something starts the stall again

    def _watch_writes(self):
        """From the stall on: the first write call of the program's that
        takes nothing (its write calls go up, its bytes do not), since the
        last that took something until the case acts. The program's stall
        clock starts there, or a moment before."""
        pid = self.process.pid
        counts = [processes.io_counts(pid)]
        # The Moment before a write that took something: the write that took
        # nothing may have followed it within the same sample, and then the
        # program writes no more but waits for room (it polls its output).
        before_taken = [None]

        def sample():
            before, now = counts[-1], processes.io_counts(pid)
            if before is None or now is None:
                return False
            if now["wchar"] != before["wchar"] and self.restarts:
                self.stall_seen = None  # it took something: its clock starts again
                before_taken[0] = counts_at[0]
            elif now["syscw"] > before["syscw"] and self.stall_seen is None:
                self.stall_seen = processes.moment(pid)
            elif self.stall_seen is None and before_taken[0] is not None and \
                    now["syscw"] == before["syscw"] and \
                    (processes.poll_arguments(pid) or (0,))[0] == 2:
                self.stall_seen = before_taken[0]
            counts[-1] = now
            counts_at[0] = processes.moment(pid)
            return True
        counts_at = [processes.moment(pid)]
        processes.sample_until_end(pid, sample, 0.002)

    def stall(self):
        """Stops reading, and fills what the terminal holds, so that the
        program's next write finds no room. The kernel moves what is written
        on to the reader's side (4095 bytes at most, its line discipline's
        buffer) a moment later, on a worker of its own, which leaves room
        again: the filling goes on until that side is full too."""
        self.stop_reading()
        filler = os.open(os.ttyname(self.slave), os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        try:
            def full():
                with contextlib.suppress(BlockingIOError):
                    while True:
                        os.write(filler, b"-" * 1024)
                waiting = struct.unpack("i", fcntl.ioctl(self.master, termios.FIONREAD,
                                                         b"\0" * 4))[0]
                return waiting >= 4095
            wait_for(full, 10, "the terminal full", interval=0.002)
        finally:
            os.close(filler)
        threading.Thread(target=self._watch_writes, daemon=True).start()

    def stall_met(self, timeout=30):
        """Until a write of the program's has taken nothing: its Moment."""
        return wait_for(lambda: self.stall_seen, timeout, "a write that takes nothing",
                        interval=0.005)

    def stall_found(self, timeout=30):
        """Until the program has found the terminal stalled: a write took
        nothing, none has taken anything since, and in its wait for a key,
        with the picture not all out, it looks for the keys and the
        terminal's room at its plain pace (a tenth of a second), no longer
        again and again as while it still waited for the terminal. The
        Moment of that first write."""
        def found():
            seen = self.stall_seen
            return seen if seen is not None and \
                processes.poll_arguments(self.process.pid) == (2, 100) and \
                self.stall_seen is seen else None
        return wait_for(found, timeout, "the program to give the stalled terminal up",
                        interval=0.005)

    def wait_for_picture(self, what):
        """Until the picture has begun: past the thousand or so bytes that set
        the terminal up and clear it. How much follows depends on the
        landscape, so from here a case waits on time, never on bytes."""
        wait_for(lambda: self.received > self.PICTURE_BEGUN or self.process.poll() is not None,
                 10, f"the picture ({what})")
        code = self.process.poll()
        check(code is None, f"{what}: ended with status {code} before its picture: "
                            f"{self.text()[-400:].decode(errors='replace')!r}")

    def ended(self, timeout):
        """The exit status (negative: the signal), and the Moment it ended."""
        try:
            return processes.end_of(self.process, timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"still running {timeout} s later") from None

    def check_restored(self, what):
        """The terminal's settings as before the run, and no flag of the run
        left on the open file it shares with whoever started it."""
        check(termios.tcgetattr(self.slave)[3] == self.settings[3],
              f"{what}: the terminal's modes were not given back")
        check(fcntl.fcntl(self.slave, fcntl.F_GETFL) & os.O_NONBLOCK == 0,
              f"{what}: the terminal left non-blocking")


class LinkOutsideThePty:
    """The program on a terminal of SIZE cells (of cell pixels) whose output
    is read at once into a queue of any size that drains through `pv -L
    rate`, the terminal answering status requests only once they have come
    out of pv: a slow link whose buffer is outside the pty, as over ssh,
    where the bytes on their way wait in a socket and TIOCOUTQ sees none of
    them. A case or a benchmark drives it a round at a time (step()) and
    acts on what it sees: `written` (by the program), `delivered` (out of
    the link), `idle` (nothing came in the last round)."""

    def __init__(self, program, options=(), env=None, rate="20k", cell=(8, 16)):
        self.master, slave = open_pty(SIZE, cell)
        self.process = subprocess.Popen(
            [program, "--terminal", *options], stdin=slave, stdout=slave, stderr=slave,
            env=environment("NO_COLOR", **(env or {})), preexec_fn=controlling_terminal)
        os.close(slave)
        self.pid = self.process.pid
        self.link = subprocess.Popen(["pv", "-qL", str(rate)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.into, self.out = self.link.stdin.fileno(), self.link.stdout.fileno()
        os.set_blocking(self.into, False)
        self.queue, self.delivered = bytearray(), bytearray()
        self.questions = Questions(STATUS)
        self.written = 0
        self.pty_open = True
        self.idle = False
        self.usage = None  # the program's resource usage, once it is reaped

    @property
    def on_its_way(self):
        """What the program has written and the terminal not yet seen."""
        return self.written - len(self.delivered)

    def step(self, timeout):
        """One round, of timeout seconds at the most: takes what the program
        wrote, passes the queue on into the link, and reads what came out of
        it, answering its questions. What came out (b"" for nothing); None
        once the link has delivered all, the program's output having
        ended."""
        readers = ([self.master] if self.pty_open else []) + [self.out]
        writers = [self.into] if self.queue and self.into >= 0 else []
        ready, writable, _ = select.select(readers, writers, [], timeout)
        self.idle = not ready
        if self.master in ready:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                self.pty_open = False
            self.queue += chunk
            self.written += len(chunk)
        if writable:
            with contextlib.suppress(BlockingIOError):
                del self.queue[:os.write(self.into, self.queue[:65536])]
        if not self.pty_open and not self.queue and self.into >= 0:
            self.link.stdin.close()
            self.into = -1
        if self.out not in ready:
            return b""
        chunk = os.read(self.out, 65536)
        if not chunk:
            return None
        self.delivered += chunk
        for _, answer in self.questions.read(chunk):
            if self.pty_open:
                os.write(self.master, answer)
        return chunk

    def type(self, data):
        os.write(self.master, data)

    def wait(self, timeout=None):
        """The program's exit status once it has ended (its resource usage
        in `usage`); None should it still run timeout seconds later."""
        def reaped():
            pid, status, usage = os.wait4(self.pid, 0 if timeout is None else os.WNOHANG)
            return (status, usage) if pid == self.pid else None
        ended = reaped() if timeout is None else poll(reaped, timeout)
        if ended is None:
            return None
        status, self.usage = ended
        self.process.returncode = os.waitstatus_to_exitcode(status)
        return self.process.returncode

    def close(self):
        processes.stop(self.link)
        if self.process.returncode is None:
            os.kill(self.pid, signal.SIGKILL)
            self.wait()
        os.close(self.master)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
