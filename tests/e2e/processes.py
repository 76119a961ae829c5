"""The processes a case starts: read in /proc, and stopped when it ends."""

import os
import subprocess
import time
from typing import NamedTuple

from .checks import Failure, check

POLL_SYSCALL = 7  # poll(2) on x86-64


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
    """The CPU time it has used, in nanoseconds."""
    return int(_read(pid, "schedstat").split()[0])


def children(pid):
    text = _read(pid, f"task/{pid}/children")
    return [int(child) for child in text.split()] if text is not None else []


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


def wait_until_waiting(pid, timeout=30, quiet=0.3):
    """Until the program has slept in poll() for `quiet` seconds without
    using the CPU: the picture is finished and it waits for a key."""
    deadline = time.monotonic() + timeout
    since, ticks_then = None, None
    while time.monotonic() < deadline:
        info = stat(pid)
        check(info is not None and info.state != "Z",
              "the program ended before it waited for a key")
        now = time.monotonic()
        if info.state == "S" and info.ticks == ticks_then and \
                "poll" in (wait_channel(pid) or ""):
            if now - since >= quiet:
                return
        else:
            since, ticks_then = now, info.ticks
        time.sleep(0.02)
    raise Failure(f"the program never settled to wait for a key within {timeout} s")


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
