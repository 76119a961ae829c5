"""What the window tests share: an Xvfb of their own, the program started in
it as a person would start it, its window found by the program's PID, keys
sent with xdotool, and the window read back as pixels.

Every process started here is stopped by its PID when the test ends."""

import math
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.dirname(os.path.dirname(HERE))

# Colour index 15, the status text, as the window shows it: (36, 16, 52) in
# the DAC's six bits.
STATUS_TEXT_RGB = (146, 65, 210)

# Where the terrain's colours lie: water and the land bands, each of 15 shades.
TERRAIN_BANDS = (2, *range(8, 17))
GENERATED_SHADE = 10  # every point's shade until the shading redraws it
STATUS_ROWS = range(184, 192)  # the picture rows of the status line's cells


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def install_dependencies():
    subprocess.run([os.path.join(PROJECT, "tools", "install-deps")], check=True)


def poll(predicate, timeout, interval=0.02):
    """The predicate's first true value, or None after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


class Xvfb:
    """A virtual X server on a free display, for one test."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(left, 0))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                self.stop()
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def environment(self):
        env = {key: value for key, value in os.environ.items()
               if key not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["DISPLAY"] = self.display
        return env

    def tool(self, *arguments, check_result=True):
        result = subprocess.run(list(arguments), env=self.environment(), capture_output=True,
                                text=True, timeout=20)
        if check_result and result.returncode != 0:
            raise Failure(f"{' '.join(arguments)} failed: {result.stderr.strip()}")
        return result

    def kill(self, number):
        """The server ended by this signal, as a crash or a logout ends it."""
        self.process.send_signal(number)
        self.process.wait(timeout=20)

    def stop(self):
        stop_process(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()


def cpu_ticks_and_state(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12]), fields[0]


def wait_until_waiting(pid, timeout=30, quiet=0.5):
    """Until the program sleeps without using the CPU for `quiet` seconds:
    the picture is finished and it waits for a key."""
    deadline = time.monotonic() + timeout
    since, ticks_then = None, None
    while time.monotonic() < deadline:
        try:
            ticks, state = cpu_ticks_and_state(pid)
        except FileNotFoundError:
            state = "Z"
        check(state != "Z", "the program ended before it waited for a key")
        now = time.monotonic()
        if state == "S" and ticks == ticks_then:
            if now - since >= quiet:
                return
        else:
            since, ticks_then = now, ticks
        time.sleep(0.02)
    raise Failure("the program never settled to wait for a key")


def stop_process(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def program_environment(base):
    """What the program gets: the software renderer (the GL one costs 90 MB
    and 32 threads under Xvfb) and, under the sanitizers, the one library
    leak that is not ours."""
    env = dict(base)
    env["SDL_RENDER_DRIVER"] = "software"
    env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
    suppressions = "suppressions=" + os.path.join(HERE, "leaks.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), suppressions,
                                                 "print_suppressions=0"]))
    return env


class Run:
    """The program, started as a person starts it from a shell: SIGINT as the
    default, the signals in `ignored` ignored (as nohup does), in a directory
    of its own."""

    def __init__(self, program, xvfb, *options, ignored=(), env=None):
        # The program's own directory (where screenshots land) and one for its output.
        self.logs = tempfile.mkdtemp(prefix="landform-window-logs-")
        self.directory = os.path.join(self.logs, "cwd")
        os.mkdir(self.directory)
        self.xvfb = xvfb
        self.stdout_path = os.path.join(self.logs, "stdout")
        self.stderr_path = os.path.join(self.logs, "stderr")
        environment = program_environment(env if env is not None else xvfb.environment())

        def start():
            # A job of its own, as a shell with job control starts it: what it
            # leaves behind is found by its process group.
            os.setpgid(0, 0)
            # A program started in the background inherits SIGINT as ignored.
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)

        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.started = time.monotonic()
            self.process = subprocess.Popen([program, *options], cwd=self.directory,
                                            env=environment, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=err, preexec_fn=start)
        self.ended = None
        self.window = None

    @property
    def pid(self):
        return self.process.pid

    def find_window(self, timeout=15):
        def visible():
            result = self.xvfb.tool("xdotool", "search", "--onlyvisible", "--pid", str(self.pid),
                                    check_result=False)
            return result.stdout.split()[0] if result.returncode == 0 and result.stdout else None

        self.window = poll(visible, timeout)
        check(self.window, f"no window appeared within {timeout} s ({self.describe()})")
        return self.window

    def geometry(self):
        result = self.xvfb.tool("xdotool", "getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in result.stdout.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def wait_until_waiting(self):
        check(self.process.poll() is None, f"the program ended early ({self.describe()})")
        wait_until_waiting(self.pid)

    def focus(self):
        self.xvfb.tool("xdotool", "windowfocus", "--sync", self.window)

    def key(self, *keys):
        """Keys as a person types them into the focused window."""
        self.focus()
        self.xvfb.tool("xdotool", "key", *keys)

    def capture(self):
        """The window's pixels: (width, height, rows of RGB bytes)."""
        result = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                                env=self.xvfb.environment(), capture_output=True, timeout=20)
        check(result.returncode == 0, f"import failed: {result.stderr.decode().strip()}")
        return read_ppm(result.stdout)

    def wait(self, timeout=20):
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s") from None
        self.ended = time.monotonic()
        return code

    def alive_after(self, seconds):
        time.sleep(seconds)
        return self.process.poll() is None

    def stdout(self):
        with open(self.stdout_path, "rb") as out:
            return out.read().decode("utf-8", "replace")

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode("utf-8", "replace")

    def screenshots(self):
        return sorted(name for name in os.listdir(self.directory)
                      if name.startswith("landform-") and name.endswith(".png"))

    def windows(self):
        """The program's windows that the display still has."""
        result = self.xvfb.tool("xdotool", "search", "--pid", str(self.pid), check_result=False)
        return result.stdout.split()

    def leftovers(self):
        """Processes still in the program's process group."""
        found = []
        for pid in (int(entry) for entry in os.listdir("/proc") if entry.isdigit()):
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[2]) == self.pid:
                        found.append(pid)
            except (FileNotFoundError, ProcessLookupError):
                pass  # gone while looked at
        return found

    def describe(self):
        code = self.process.poll()
        state = "running" if code is None else f"exit {code}"
        return f"{state}; stdout {self.stdout()!r}; stderr {self.stderr()!r}"

    def stop(self):
        stop_process(self.process)
        shutil.rmtree(self.logs, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()


class Tmux:
    """A tmux server of its own with one pane, 100 x 20: a real terminal for
    a command started the way a person starts it from a shell."""

    def __init__(self, env):
        self.name = f"landform-window-{os.getpid()}"
        self.env = env
        self.tmux("new-session", "-d", "-s", "t", "-x", "100", "-y", "20", "sleep 600")
        self.tmux("set-option", "-g", "remain-on-exit", "on")

    def tmux(self, *arguments):
        result = subprocess.run(["tmux", "-L", self.name, "-f", "/dev/null", *arguments],
                                env=self.env, capture_output=True, text=True, timeout=20)
        check(result.returncode == 0, f"tmux {arguments[0]} failed: {result.stderr.strip()}")
        return result.stdout

    def run(self, command):
        self.tmux("respawn-pane", "-k", "-t", "t", command)

    def pane_pid(self):
        return int(self.tmux("display-message", "-p", "-t", "t", "#{pane_pid}").strip())

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t", "-S", "-")

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        subprocess.run(["tmux", "-L", self.name, "kill-server"], env=self.env,
                       capture_output=True, timeout=20)


def read_ppm(data):
    """A binary PPM (P6, 8 bits) as (width, height, list of row bytes)."""
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    check(fields[0] == b"P6" and fields[3] == b"255", f"not an 8-bit binary PPM: {fields}")
    width, height = int(fields[1]), int(fields[2])
    position += 1
    rows = [data[position + y * width * 3:position + (y + 1) * width * 3] for y in range(height)]
    return width, height, rows


def image_as_ppm(path, *convert_options):
    result = subprocess.run(["convert", path, *convert_options, "-depth", "8", "ppm:-"],
                            capture_output=True, timeout=30)
    check(result.returncode == 0, f"convert {path} failed: {result.stderr.decode().strip()}")
    return read_ppm(result.stdout)


def png_header_and_palette(path):
    """(width, height, bit depth, colour type) from IHDR, and PLTE as RGB triples."""
    with open(path, "rb") as png:
        data = png.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    position, header, palette = 8, None, None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        crc = struct.unpack(">I", data[position + 8 + length:position + 12 + length])[0]
        check(zlib.crc32(kind + body) == crc, f"{path}: bad CRC in {kind!r}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        position += 12 + length
    check(header is not None, f"{path} has no IHDR")
    return header, palette


def picture_from_window(rows, left, top, width, height):
    """The 320 x 200 picture read from a window area showing it: each
    picture pixel sampled at its centre."""
    picture = []
    for y in range(200):
        row = rows[top + (2 * y + 1) * height // 400]
        picture.append(bytes(b for x in range(320)
                             for b in row[(left + (2 * x + 1) * width // 640) * 3:
                                          (left + (2 * x + 1) * width // 640) * 3 + 3]))
    return picture


def window_palette():
    """The 256 colours as the window shows them (8 bits a component), made
    the way the program loads them: 17 bands of 15 shades after black."""
    colours = [(0, 0, 0)]
    for band in range(17):
        s = 1 - band / 16
        p = band * 2 * math.pi / 17
        factors = (math.sin(math.pi / 4 + p + 2 * math.pi / 3) * s / 1.5 + 1,
                   math.sin(math.pi / 4 + p - 2 * math.pi / 3) * s / 2 + 1,
                   math.sin(math.pi / 4 + p) * s + 1)
        for shade in range(1, 16):
            v = 31 * shade / 15 * (2 - math.sqrt(s))
            colours.append(tuple((int(v * factor) * 255 + 31) // 63 for factor in factors))
    return colours


def _shaded_colours():
    """Colours that only a shaded point shows: terrain in a shade other than
    the one the heights are drawn with."""
    palette = [bytes(colour) for colour in window_palette()]

    def terrain(shades):
        return {palette[15 * band + shade] for band in TERRAIN_BANDS for shade in shades}

    return terrain(set(range(1, 16)) - {GENERATED_SHADE}) - terrain({GENERATED_SHADE})


SHADED_COLOURS = _shaded_colours()
# The run's stages in their order, as a picture shows them.
STAGES = ("start", "generation", "sea", "shading", "done")


def stage_shown(picture):
    """The stage a 320 x 200 picture (rows of RGB bytes) shows: points still
    unmade (black off the status line's cells) while the heights grow, then
    shaded columns from the left."""
    def pixels(row):
        return {row[i:i + 3] for i in range(0, len(row), 3)}

    black = b"\0\0\0"
    drawn = [pixels(row) for y, row in enumerate(picture) if y not in STATUS_ROWS]
    if all(colours == {black} for colours in drawn):
        return "start"
    if any(black in colours for colours in drawn):
        return "generation"

    def shaded(x):
        return any(row[3 * x:3 * x + 3] in SHADED_COLOURS for row in picture[1:199])

    if not shaded(1):
        return "sea"
    return "shading" if not shaded(240) else "done"


def colours_in(rows, left=0, top=0, width=None, height=None):
    width = width if width is not None else len(rows[0]) // 3
    height = height if height is not None else len(rows)
    found = set()
    for row in rows[top:top + height]:
        area = row[left * 3:(left + width) * 3]
        found.update(area[i:i + 3] for i in range(0, len(area), 3))
    return {tuple(colour) for colour in found}


def notice_lines(text):
    """The closing notice as lines; fails unless it is three short lines."""
    check("\r" not in text, f"carriage returns on standard output: {text!r}")
    lines = text.split("\n")
    check(len(lines) == 4 and lines[3] == "", f"not three lines on standard output: {text!r}")
    for line in lines[:3]:
        check(0 < len(line) < 80, f"notice line of {len(line)} characters: {line!r}")
    return lines[:3]


def main(cases):
    """Runs the case named on the command line: PROGRAM CASE."""
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM {{{'|'.join(cases)}}}")
    started = time.monotonic()
    try:
        cases[sys.argv[2]](os.path.abspath(sys.argv[1]))
    except Failure as failure:
        print(f"FAIL {sys.argv[2]}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"ok {sys.argv[2]} ({time.monotonic() - started:.1f} s)")
