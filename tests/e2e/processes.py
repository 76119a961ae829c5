"""The processes a case starts: read in /proc, and stopped when it ends."""

import contextlib
import ctypes
import fcntl
import os
import select
import struct
import subprocess
import termios
import time
from typing import NamedTuple

from .checks import Failure, check, poll

POLL_SYSCALL = 7  # poll(2) on x86-64
_PIDFD_GETFD = 438
_libc = ctypes.CDLL(None, use_errno=True)


class Stat(NamedTuple):
    state: str  # R, S, D, Z, T, ...
    process_group: int
    ticks: int  # CPU time used, user and system, in clock ticks


def _read(pid, name):
    """The text of /proc/PID/NAME, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/{name}") as file:
            return file.read()
    except (FileNotFoundError, ProcessLookupError):
        return None


def stat(pid):
    text = _read(pid, "stat")
    if text is None:
        return None
    fields = text.rsplit(")", 1)[1].split()  # after the name, which may hold spaces
    return Stat(fields[0], int(fields[2]), int(fields[11]) + int(fields[12]))


def wait_channel(pid):
    """Where in the kernel the process sleeps (e.g. do_sys_poll)."""
    return _read(pid, "wchan")


def syscall(pid):
    """The system call it is in and its arguments, as /proc shows them:
    [number, arg1, ...] in hexadecimal after the number; None when gone."""
    text = _read(pid, "syscall")
    return text.split() if text is not None else None


def status_field(pid, name):
    """A field of /proc/PID/status, e.g. VmHWM (in kB) or Threads."""
    for line in (_read(pid, "status") or "").splitlines():
        if line.startswith(name + ":"):
            return line.split()[1]
    return None


def cpu_ns(pid):
    """The CPU time it has used, in nanoseconds; None once it is gone."""
    text = _read(pid, "schedstat")
    return int(text.split()[0]) if text else None


def wait_until_run_for(pid, seconds, timeout=60):
    """Until the program has run this long on a CPU (or has ended): a point
    of its progress, which a busy machine does not move as it moves the
    clock."""
    check(poll(lambda: (cpu_ns(pid) or float("inf")) >= seconds * 1e9, timeout, interval=0.001),
          f"the program never ran {1000 * seconds:.0f} ms on a CPU within {timeout} s")


def waited_for_cpu(pid):
    """How long (in seconds) it has been ready to run but waited for a CPU
    that others had: the share of any time it took that a busy machine
    adds. None once it is gone."""
    text = _read(pid, "schedstat")
    return int(text.split()[1]) / 1e9 if text else None


class Moment(NamedTuple):
    """When something was done to a program, and how long it had waited for
    a CPU by then: the start of a promise's clock."""
    at: float
    waited: float


def moment(pid):
    return Moment(time.monotonic(), waited_for_cpu(pid) or 0.0)


def end_of(process, timeout):
    """Waits for a process started with subprocess to end, and reads its
    last figures before it is reaped: (exit status, Moment of its end)."""
    try:
        with _pidfd(process.pid) as end_seen:
            if not select.select([end_seen], [], [], timeout)[0]:
                raise subprocess.TimeoutExpired(process.args, timeout)
    except ProcessLookupError:
        pass  # reaped already
    end = Moment(time.monotonic(), waited_for_cpu(process.pid) or 0.0)
    return process.wait(), end


@contextlib.contextmanager
def _pidfd(pid):
    """A descriptor that becomes readable when the process ends."""
    fd = os.pidfd_open(pid)
    try:
        yield fd
    finally:
        os.close(fd)


def sample_until_end(pid, sample, every):
    """Calls sample() every `every` seconds until the process ends, woken by
    its end itself rather than finding it on the next round."""
    try:
        with _pidfd(pid) as end_seen:
            while sample() is not False and not select.select([end_seen], [], [], every)[0]:
                pass
    except ProcessLookupError:
        pass  # gone already


def state_reached(pid, states, timeout, what):
    """(Moment, state) when the program first shows one of states (its
    /proc state letters; gone counts as "X"), found by looking at it every
    millisecond: the time it waited for a CPU is the last it showed, and the
    clock's reading is the look that saw it. Fails after timeout seconds."""
    last = [moment(pid)]

    def reached():
        info = stat(pid)
        state = "X" if info is None else info.state
        if state in states:
            return last[0]._replace(at=time.monotonic()), state
        last[0] = moment(pid)
        return None
    found = poll(reached, timeout, interval=0.001)
    if found is None:
        raise Failure(f"timed out after {timeout} s waiting for {what}")
    return found


def took(start, end):
    """The time from one Moment to another, less the time the program waited
    for a CPU meanwhile: what it took of its own, however busy the machine."""
    return (end.at - start.at) - max(0.0, end.waited - start.waited)


def io_counts(pid):
    """The process's /proc io figures: wchar (bytes written), syscw (write
    calls, those that wrote nothing included), ...; None once it is gone."""
    text = _read(pid, "io")
    if text is None:
        return None
    return {line.split(":")[0]: int(line.split()[1]) for line in text.splitlines() if ":" in line}


def written(pid):
    """The bytes it has written so far, to whatever file."""
    counts = io_counts(pid)
    return counts["wchar"] if counts else None


def children(pid):
    text = _read(pid, f"task/{pid}/children")
    return [int(child) for child in text.split()] if text is not None else []


def descendants(pid):
    """The processes started under this one, at any depth, parents first."""
    found, queue = [], [pid]
    while queue:
        for child in children(queue.pop(0)):
            found.append(child)
            queue.append(child)
    return found


def running(executable, among):
    """The first of these PIDs that runs this executable (not a zombie)."""
    return next((pid for pid in among if runs(pid, executable)), None)


def terminal_index(pid, fd):
    """N for a descriptor on /dev/pts/N or on the master of that pty."""
    try:
        target = os.readlink(f"/proc/{pid}/fd/{fd}")
    except OSError:
        return None
    if target.startswith("/dev/pts/"):
        return int(target[len("/dev/pts/"):])
    if target == "/dev/ptmx":
        for line in (_read(pid, f"fdinfo/{fd}") or "").splitlines():
            if line.startswith("tty-index:"):
                return int(line.split()[1])
    return None


def terminal_masters(index, among):
    """(PID, descriptor) of each of these processes' masters of /dev/pts/INDEX."""
    found = []
    for pid in among:
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
        except OSError:
            continue
        for fd in (int(name) for name in fds):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") != "/dev/ptmx":
                    continue
            except OSError:
                continue
            if terminal_index(pid, fd) == index:
                found.append((pid, fd))
    return found


def taken_in(masters):
    """Whoever reads these pty masters has read all that was written to
    their terminals."""
    return all(unread(pid, fd) == 0 for pid, fd in masters)


def group_members(group):
    """Processes still in this process group."""
    found = []
    for pid in (int(entry) for entry in os.listdir("/proc") if entry.isdigit()):
        info = stat(pid)
        if info is not None and info.process_group == group:
            found.append(pid)
    return found


def runs(pid, executable):
    """The process runs this executable still (not ended, not a zombie)."""
    try:
        running = os.readlink(f"/proc/{pid}/exe") == os.path.realpath(executable)
    except OSError:
        return False
    info = stat(pid)
    return running and info is not None and info.state not in "ZX"


def _descriptor(pid, fd):
    """A duplicate of the process's descriptor fd (pidfd_getfd), to look at
    what waits on it; None once the process or the descriptor is gone."""
    try:
        pidfd = os.pidfd_open(pid)
    except OSError:
        return None
    try:
        duplicate = _libc.syscall(_PIDFD_GETFD, pidfd, fd, 0)
        return duplicate if duplicate >= 0 else None
    finally:
        os.close(pidfd)


def unread(pid, fd):
    """The bytes waiting to be read on the process's descriptor fd (a
    terminal, a pipe, a socket); None once it is gone."""
    duplicate = _descriptor(pid, fd)
    if duplicate is None:
        return None
    try:
        return struct.unpack("i", fcntl.ioctl(duplicate, termios.FIONREAD, b"\0" * 4))[0]
    except OSError:
        return None
    finally:
        os.close(duplicate)


def _memory(pid, address, length):
    try:
        with open(f"/proc/{pid}/mem", "rb", buffering=0) as memory:
            memory.seek(address)
            return memory.read(length)
    except (OSError, ValueError):
        return None


# How the program waits for its key with everything drawn, as its poll(2)
# shows in /proc: the window on its X connection and its signal wake-up with
# no timeout; the terminal on standard input alone, 100 ms at a time, once
# all its output is written (while the picture is still going out it polls
# the output too, or for 10 ms). Both go back to poll at once after anything
# that is no key.
_KEY_WAITS = ((2, -1), (1, 100))


def poll_arguments(pid):
    """(descriptors, timeout in ms) of the poll it is blocked in now; else None."""
    call = syscall(pid)
    if not call or call[0] != str(POLL_SYSCALL) or len(call) < 4:
        return None
    return int(call[2], 16), ctypes.c_int32(int(call[3], 16) & 0xFFFFFFFF).value


def key_wait_descriptors(pid):
    """The descriptors the program polls in its wait for a key, when it is
    blocked there now; else None."""
    call = syscall(pid)
    if not call or call[0] != str(POLL_SYSCALL) or len(call) < 4:
        return None
    count = int(call[2], 16)
    timeout = ctypes.c_int32(int(call[3], 16) & 0xFFFFFFFF).value
    if (count, timeout) not in _KEY_WAITS:
        return None
    entries = _memory(pid, int(call[1], 16), 8 * count)
    if entries is None or len(entries) != 8 * count:
        return None
    fds = [struct.unpack_from("iHH", entries, 8 * i) for i in range(count)]
    return [fd for fd, events, _ in fds if events & select.POLLIN and fd >= 0]


def blocked_reading(pid):
    """The program sleeps in its wait for a key, all it was drawn shown and
    everything it was sent taken in: the exact sign that a picture is
    finished, or that what was typed was no key."""
    fds = key_wait_descriptors(pid)
    if fds is None:
        return False
    info = stat(pid)
    if info is None or info.state != "S":
        return False
    return all(unread(pid, fd) == 0 for fd in fds) and key_wait_descriptors(pid) == fds


def wait_until_taken(pid, number, switches, timeout=10):
    """Until the signal sent has been delivered (it is pending no more) and
    the program has gone back to a wait since `switches` (a
    context_switches() reading taken before it was sent): its handler has
    run."""
    bit = 1 << (number - 1)

    def taken():
        pending = [status_field(pid, name) for name in ("SigPnd", "ShdPnd")]
        if None in pending:
            return True  # gone: nothing more to wait for
        return not any(int(mask, 16) & bit for mask in pending) and \
            (context_switches(pid) or 0) > switches
    check(poll(taken, timeout, interval=0.001), f"signal {number} never taken")


def context_switches(pid):
    """How often it has gone to sleep of its own accord (voluntary context
    switches): each return to a wait adds one."""
    value = status_field(pid, "voluntary_ctxt_switches")
    return int(value) if value is not None else None


def wait_until_blocked_reading(pid, timeout=30, after=None, what="its wait for a key"):
    """Until blocked_reading(pid); fails should the program end first. With
    `after` (a context_switches() reading taken when its input was sent) it
    must also have gone back to sleep twice since: it has woken for what
    came and gone on waiting."""
    def reached():
        info = stat(pid)
        check(info is not None and info.state not in "ZX",
              f"the program ended before {what}")
        return blocked_reading(pid) and (after is None or
                                         (context_switches(pid) or 0) >= after + 2)
    if not poll(reached, timeout, interval=0.01):
        raise Failure(f"the program never reached {what} within {timeout} s "
                      f"(in {syscall(pid)})")


def wait_until_waiting(pid, timeout=30):
    """The picture is finished and the program waits for a key."""
    wait_until_blocked_reading(pid, timeout)


def stop(process):
    """Ends a process started with subprocess: SIGTERM, then SIGKILL."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


UNWRITABLE_OUTPUTS = ("/dev/full", "a closed pipe")


def unwritable_output(where):
    """A descriptor open for writing that takes nothing: onto /dev/full, or
    the write end of a pipe whose reader is closed (writes fail with EPIPE)."""
    if where == "/dev/full":
        return os.open("/dev/full", os.O_WRONLY)
    reader, output = os.pipe()
    os.close(reader)
    return output


def sanitized(program):
    """The program is the sanitizer build (its runtime named in the binary),
    whose shadow memory no address-space limit leaves room for."""
    with open(program, "rb") as binary:
        content = binary.read()
    return any(mark in content for mark in (b"libasan", b"__asan_init", b"AddressSanitizer"))
