#!/usr/bin/env bash
# The terminal screen's costs: what a whole run writes to the terminal, in
# how many frames, and how soon the picture is finished, in a 200 x 60 tmux
# pane, fast and paced; then a run over a slow link (a pty read at 1 MB/s)
# to show that frames are not queued and a key is answered at once.
#
# usage: bench/terminal_bench.sh [PROGRAM]   (default build/landform)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/landform}")
[ -x "$program" ] || { echo "terminal_bench: no program at $program; build first" >&2; exit 1; }
"$root/tools/install-deps"

/usr/bin/python3 - "$root" "$program" <<'PYTHON'
import os
import struct
import sys
import tempfile
import time

root, program = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(root, "tests"))
from e2e.tmux import Tmux  # noqa: E402

# Writes each chunk of the pane's output with the time it came.
RECORDER = '''
import os, struct, sys, time
out = open(sys.argv[1], "wb")
while True:
    chunk = os.read(0, 65536)
    if not chunk:
        break
    out.write(struct.pack("<dI", time.time(), len(chunk)) + chunk)
    out.flush()
'''


def report(path, launched, label):
    """Bytes, frames, and the time of the last frame before the output went
    quiet (the finished picture), from the launch."""
    with open(path, "rb") as record:
        data = record.read()
    chunks, at = [], 0
    while at + 12 <= len(data):
        when, size = struct.unpack_from("<dI", data, at)
        chunks.append((when, data[at + 12:at + 12 + size]))
        at += 12 + size
    stream = b"".join(c for _, c in chunks)
    begin, end = b"\x1b[?2026h", b"\x1b[?2026l"
    frames = stream.count(begin)
    sizes, start = [], 0
    while True:
        start = stream.find(begin, start)
        if start < 0:
            break
        stop = stream.find(end, start)
        sizes.append((stop if stop >= 0 else len(stream)) - start)
        start += 1
    last_frame_end = max((w for w, c in chunks if end in c), default=launched)
    print(f"{label:>5}: {len(stream)} bytes written, {frames} frames "
          f"(first {sizes[0] if sizes else 0} bytes, largest {max(sizes) if sizes else 0}), "
          f"finished picture {1000 * (last_frame_end - launched):.0f} ms after launch")


def run_in_tmux(work, label, options):
    recorder = os.path.join(work, "record.py")
    with open(recorder, "w") as script:
        script.write(RECORDER)
    path = os.path.join(work, f"{label}.rec")
    with Tmux("bench") as tmux:
        tmux.start(f"sh -c 'read line; exec {program} --terminal {options}'")
        tmux.run("pipe-pane", "-t", "t", "-O", f"/usr/bin/python3 {recorder} {path}")
        time.sleep(0.3)
        launched = time.time()
        tmux.keys("Enter")
        # The picture is finished when the output has been quiet for half a second.
        previous = -1
        for _ in range(600):
            time.sleep(0.5)
            size = os.path.getsize(path) if os.path.exists(path) else 0
            if size == previous:
                break
            previous = size
        tmux.keys("x")
        for _ in range(100):
            if tmux.value("pane_dead") == "1":
                break
            time.sleep(0.05)
    report(path, launched, label)


print("terminal screen, tmux pane 200 x 60 (TERM=tmux-256color):")
with tempfile.TemporaryDirectory(prefix="landform-bench-") as work:
    run_in_tmux(work, "fast", "--fast")
    run_in_tmux(work, "paced", "")
PYTHON

# A slow link: the program on a pty of its own that is read at 1 MB/s, then
# at 100 KB/s. A key is typed 1.5 s into the paced run; the time until the
# program has ended includes draining what the pty still holds.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/slow_link.py" <<'EOF'
import fcntl, os, pty, select, struct, sys, termios, time
program, rate = sys.argv[1], int(sys.argv[2])
pid, fd = pty.fork()
if pid == 0:
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX")}
    env["TERM"] = "xterm-256color"
    os.execve(program, [program, "--terminal"], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 60, 200, 0, 0))
start = time.monotonic()
budget, last, total, key_at, ended, status = 0.0, start, 0, None, None, None
stream = bytearray()
while True:
    now = time.monotonic()
    budget = min(budget + (now - last) * rate, rate * 0.02)
    last = now
    if key_at is None and now - start >= 1.5:
        os.write(fd, b"x")
        key_at = now
    ready, _, _ = select.select([fd], [], [], 0.005)
    if ready and budget >= 1:
        try:
            chunk = os.read(fd, int(budget))
        except OSError:
            break
        if not chunk:
            break
        total += len(chunk)
        stream += chunk
        budget -= len(chunk)
    if ended is None:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            ended = time.monotonic()
    if now - start > 30:
        break
if ended is None:
    _, status = os.waitpid(pid, 0)
    ended = time.monotonic()
frames = bytes(stream).count(b"\x1b[?2026h")
print(f"slow link ({rate // 1000} KB/s, paced, key at 1.5 s): {total} bytes, {frames} frames read, "
      f"exit code {os.waitstatus_to_exitcode(status)}, "
      f"key to end of run {1000 * (ended - key_at):.0f} ms")
EOF
/usr/bin/python3 "$work/slow_link.py" "$program" 1000000
/usr/bin/python3 "$work/slow_link.py" "$program" 100000
