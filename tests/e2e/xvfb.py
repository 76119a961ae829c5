"""A virtual X server for one case, on a display number of its own for as
long as the case runs: cases and builds running at the same time never share
one, and no other server takes the number of one the case has killed while a
program of the case may still connect to it."""

import ctypes
import fcntl
import os
import select
import signal
import socket
import subprocess
import time

from . import processes
from .environment import scrubbed
from .checks import Failure, poll


PR_SET_PDEATHSIG = 1
# Display numbers the cases take theirs from, far above those that X servers
# picking the first free one (-displayfd, a desktop's own) use.
DISPLAYS = range(600, 1600)
_reserved = []  # the locks this process holds, with their display numbers


def _served(number):
    """Whether an X server may serve this number: its lock file names a live
    process, or its socket takes a connection. What a server killed outright
    left behind serves nobody, and the next server there replaces it."""
    try:
        with open(f"/tmp/.X{number}-lock") as file:
            os.kill(int(file.read().strip()), 0)
        return True
    except (FileNotFoundError, ValueError, ProcessLookupError):
        pass
    except OSError:
        return True  # a lock we cannot read, or a process not ours: in use
    path = f"/tmp/.X11-unix/X{number}"
    if not os.path.exists(path):
        return False
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(path)
            return True
        except OSError:
            return False


def reserve_display():
    """A display number that no other case holds, nor any X server serves,
    held until this process (the case) ends: a lock on a file of its own,
    which goes with the process however it ends, so that nothing is left
    to clean up."""
    for number in DISPLAYS:
        if number in (held for held, _ in _reserved):
            continue
        lock = os.open(f"/tmp/landform-display-{number}.lock", os.O_RDWR | os.O_CREAT, 0o666)
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            os.close(lock)
            continue
        if _served(number):
            os.close(lock)  # a server that is none of ours
            continue
        _reserved.append((number, lock))
        return number
    raise Failure(f"no free display number in {DISPLAYS.start}..{DISPLAYS.stop - 1}")


def _end_with_parent():
    """The server goes when the case does, even when the case is killed
    outright (as a test runner's timeout does): its program then loses its
    display and ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Xvfb:
    def __init__(self, width=1280, height=1024, depth=24):
        # Another server may take a number between its check and our start:
        # then it is the next one's turn.
        for _ in range(10):
            if self._start(reserve_display(), width, height, depth):
                break
        else:
            raise Failure("Xvfb did not start")
        self.display = f":{self.number}"

    def _start(self, number, width, height, depth):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
             f"{width}x{height}x{depth}", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_end_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(left, 0))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                processes.stop(self.process)
                return False
            number += chunk
        os.close(read_end)
        self.number = int(number)
        return True

    def environment(self):
        """This environment, with this display as the only one."""
        return scrubbed(("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"), DISPLAY=self.display)

    def tool(self, *arguments, check_result=True):
        """An X client (xdotool, import, ...) run on this display."""
        result = subprocess.run(list(arguments), env=self.environment(), capture_output=True,
                                text=True, timeout=20)
        if check_result and result.returncode != 0:
            raise Failure(f"{' '.join(arguments)} failed: {result.stderr.strip()}")
        return result

    def kill(self, number):
        """The server ended by this signal, as a crash or a logout ends it."""
        self.process.send_signal(number)
        self.process.wait(timeout=20)
        self._remove_leftovers()

    def freeze(self):
        """The server stopped (SIGSTOP), as a stalled link leaves it: once
        the signal has taken it."""
        self.process.send_signal(signal.SIGSTOP)
        def stopped():
            return (processes.stat(self.process.pid) or processes.Stat("T", 0, 0)).state == "T"
        if not poll(stopped, 10, interval=0.002):
            raise Failure("Xvfb did not stop")

    def stop(self):
        processes.stop(self.process)
        self._remove_leftovers()

    def _remove_leftovers(self):
        """The socket and lock file a server killed outright leaves behind,
        while the lock is still this server's."""
        if not hasattr(self, "number"):
            return
        lock = f"/tmp/.X{self.number}-lock"
        try:
            with open(lock) as file:
                owner = int(file.read().strip() or 0)
        except (OSError, ValueError):
            return
        if owner == self.process.pid:
            for path in (f"/tmp/.X11-unix/X{self.number}", lock):
                try:
                    os.unlink(path)
                except FileNotFoundError:
                    pass

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()
