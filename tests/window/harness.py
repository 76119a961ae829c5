"""What the window cases share beyond tests/e2e: the program started in an
Xvfb as a person would start it, its window found by the program's PID, keys
sent with xdotool, the window read back as pixels, and the colours those
pixels are judged by, taken from the PLTE chunk of a screenshot the program
saved itself.

Every process started here is stopped by its PID when the case ends."""

import contextlib
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import Failure, check, poll  # noqa: E402
from e2e.images import png_header_and_palette, read_ppm  # noqa: E402
from e2e.xvfb import Xvfb  # noqa: E402

# Where the terrain's colours lie: water and the land bands, each of 15 shades.
TERRAIN_BANDS = (2, *range(8, 17))
SHADES = range(1, 16)
GENERATED_SHADE = 10  # every point's shade until the shading redraws it
STATUS_TEXT_COLOUR = 15  # the colour index of the status line's text
STATUS_ROWS = range(184, 192)  # the picture rows of the status line's cells
# The run's stages in their order, as a picture shows them.
STAGES = ("start", "generation", "sea", "shading", "done")


def program_environment(base, software_renderer=True):
    """What the program gets: by default SDL's software renderer asked for
    (the program then draws into the window's surface, as it does by itself
    where there is no GPU) and, under the sanitizers, the one library leak
    that is not ours."""
    env = dict(base)
    if software_renderer:
        env["SDL_RENDER_DRIVER"] = "software"
        env["SDL_FRAMEBUFFER_ACCELERATION"] = "0"
    suppressions = "suppressions=" + os.path.join(HERE, "leaks.supp")
    env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"), suppressions,
                                                 "print_suppressions=0"]))
    return env



class WindowManager:
    """openbox on the display, as a desktop has it: every window it manages
    is reparented into a frame of its own. Ready once it has framed a window
    of the harness's own. Measured here: openbox names itself on the root
    window (_NET_SUPPORTING_WM_CHECK, then _OB_THEME last) before it frames
    windows, and the first window mapped just after that is now and then
    never framed nor shown (3 of 12 starts); the next one is."""

    def __init__(self, xvfb):
        from Xlib import X, display  # pylint: disable=import-outside-toplevel
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env=xvfb.environment(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.connection = display.Display(xvfb.display)
        try:
            root = self.connection.screen().root
            theme = self.connection.intern_atom("_OB_THEME")

            def running():
                check(self.process.poll() is None, f"openbox ended ({self.process.returncode})")
                return True
            if not poll(lambda: running() and root.get_full_property(theme, 0), 60):
                raise Failure("openbox never took the display")
            deadline = time.monotonic() + 60
            while True:
                probe = root.create_window(0, 0, 16, 16, 0, X.CopyFromParent)
                probe.map()
                self.connection.sync()
                framed = poll(lambda: running() and self.framed(probe.id), 2)
                probe.destroy()
                self.connection.sync()
                if framed:
                    break
                if time.monotonic() > deadline:
                    raise Failure("openbox never framed a window")
        except BaseException:
            self.stop()
            raise

    def framed(self, window):
        """Whether the manager has put this window into a frame of its own."""
        target = self.connection.create_resource_object("window", int(window))
        tree = target.query_tree()
        return tree.parent != tree.root

    def stop(self):
        self.connection.close()
        processes.stop(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()


class Run:
    """The program, started as a person starts it from a shell: SIGINT as the
    default, the signals in `ignored` ignored (as nohup does), the standard
    descriptors in `closed` closed (as `2>&-` does), standard output into
    `output` (a descriptor) instead of a file read back, under the resource
    `limits` ((resource, value) pairs, as ulimit sets them), in a directory
    of its own."""

    def __init__(self, program, xvfb, *options, ignored=(), closed=(), output=None, limits=(),
                 env=None, software_renderer=True):
        # The program's own directory (where screenshots land) and one for its output.
        self.logs = tempfile.mkdtemp(prefix="landform-window-logs-")
        self.directory = os.path.join(self.logs, "cwd")
        os.mkdir(self.directory)
        self.xvfb = xvfb
        self.stdout_path = os.path.join(self.logs, "stdout")
        self.stderr_path = os.path.join(self.logs, "stderr")
        environment = program_environment(env if env is not None else xvfb.environment(),
                                          software_renderer)

        def start():
            # A job of its own, as a shell with job control starts it: what it
            # leaves behind is found by its process group.
            os.setpgid(0, 0)
            # A program started in the background inherits SIGINT as ignored.
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)
            for fd in closed:
                os.close(fd)
            for limit, value in limits:
                resource.setrlimit(limit, (value, value))

        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.started = time.monotonic()
            self.process = subprocess.Popen([program, *options], cwd=self.directory,
                                            env=environment, stdin=subprocess.DEVNULL,
                                            stdout=out if output is None else output,
                                            stderr=err, preexec_fn=start)
        self.ended = None
        self.end = None  # the Moment it ended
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

    def window_or_end(self, timeout=15):
        """The run's visible window, or True should the run end before one
        shows; None after timeout seconds."""
        def shown():
            found = self.xvfb.tool("xdotool", "search", "--onlyvisible", "--pid", str(self.pid),
                                   check_result=False).stdout.split()
            return found[0] if found else self.process.poll() is not None
        return poll(shown, timeout)

    def key_at_the_wait_or_end(self):
        """Once the run's window shows (or the run ends before it does): the
        key that ends the run at its wait for a key, unless the run ends
        first. Under an address-space limit the landscape's grids may not fit
        beside the window, and how much the window's libraries take varies
        from run to run (their threads, their allocators' arenas)."""
        window = self.window_or_end()
        if window is True:
            return
        self.window = window
        try:
            self.wait_until_waiting()
            self.key("Return")
        except Failure:
            if self.process.poll() is None:
                raise

    def geometry(self):
        result = self.xvfb.tool("xdotool", "getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in result.stdout.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def wait_until_waiting(self, timeout=30):
        """Until the picture is finished and the program waits for a key: it
        is blocked in that wait, with every event it was sent taken in."""
        check(self.process.poll() is None, f"the program ended early ({self.describe()})")
        try:
            processes.wait_until_blocked_reading(self.pid, timeout)
        except Failure as failure:
            raise Failure(f"{failure} ({self.describe()})") from None

    def switches(self):
        """A reading to give still_waiting: taken before what is sent."""
        return processes.context_switches(self.pid) or 0

    def still_waiting(self, since=None, what="what was sent"):
        """After keys or signals that are no key: the program has taken them
        in and is back in its wait for a key, still running. `since`, a
        switches() reading from before they were sent, makes sure it woke
        for them."""
        check(self.process.poll() is None, f"{what} ended the run ({self.describe()})")
        try:
            processes.wait_until_blocked_reading(self.pid, 15, None if since is None else since - 1,
                                                 f"its wait for a key again after {what}")
        except Failure as failure:
            raise Failure(f"{failure} ({self.describe()})") from None
        return True

    def held_up(self, timeout=15):
        """Until the program waits on its X server for an answer (the server
        stopped): blocked in a poll of that one connection."""
        def waiting():
            call = processes.syscall(self.pid)
            info = processes.stat(self.pid)
            return info is not None and info.state == "S" and call is not None and \
                call[0] == str(processes.POLL_SYSCALL) and int(call[2], 16) == 1 and \
                int(call[3], 16) & 0xFFFFFFFF == 0xFFFFFFFF
        check(poll(waiting, timeout, 0.005),
              f"the program never waited on its display ({processes.syscall(self.pid)}; "
              f"{self.describe()})")

    def reached_display(self):
        """The program has loaded Xlib, on its way to the display."""
        try:
            with open(f"/proc/{self.pid}/maps") as maps:
                return "libX11.so" in maps.read()
        except OSError:
            return False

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

    def screenshot(self, taken=()):
        """PrtSc, and the path of the new PNG it wrote, once the program has
        said it is written."""
        self.key("Print")
        new = poll(lambda: [name for name in self.screenshots() if name not in taken], 15)
        check(new and len(new) == 1, f"PrtSc wrote {new} ({self.describe()})")
        check(poll(lambda: "screenshot saved" in self.stderr(), 15), f"no report of {new[0]}")
        return os.path.join(self.directory, new[0])

    def wait(self, timeout=20):
        try:
            code, self.end = processes.end_of(self.process, timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s") from None
        self.ended = self.end.at
        return code

    def moment(self):
        """Now, as the start of a promise's clock: see took()."""
        return processes.moment(self.pid)

    def took(self, since):
        """From a moment() to the run's end (after wait()), less the time the
        program waited for a CPU: the time a promise is held to."""
        return processes.took(since, self.end)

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
        return processes.group_members(self.pid)

    def describe(self):
        code = self.process.poll()
        state = "running" if code is None else f"exit {code}"
        return f"{state}; stdout {self.stdout()!r}; stderr {self.stderr()!r}"

    def stop(self):
        processes.stop(self.process)
        shutil.rmtree(self.logs, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()


class Palette:
    """The 256 colours as the window shows them (8 bits a component), in
    colour index order, as a screenshot's PLTE chunk holds them."""

    def __init__(self, colours):
        check(colours is not None and len(colours) == 256,
              f"screenshot palette is {len(colours) if colours else 'no'} colours, not 256")
        self.colours = [tuple(colour) for colour in colours]
        self.all = set(self.colours)

        def terrain(shades):
            return {bytes(self.colours[15 * band + shade])
                    for band in TERRAIN_BANDS for shade in shades}

        # Colours that only a shaded point shows: terrain in a shade other
        # than the one the heights are drawn with.
        self.shaded = terrain(set(SHADES) - {GENERATED_SHADE}) - terrain({GENERATED_SHADE})

    def __getitem__(self, index):
        return self.colours[index]


def screenshot_palette(path):
    """The palette of a screenshot the program saved."""
    return Palette(png_header_and_palette(path)[1])


_palettes = {}


def reference_palette(program, xvfb=None):
    """The palette of the program's screenshots, from one fast run made for
    it (on this display, or on one of its own) before the run under test:
    the same for every run of one program."""
    if program not in _palettes:
        with (Xvfb() if xvfb is None else contextlib.nullcontext(xvfb)) as display, \
                Run(program, display, "--fast") as run:
            run.find_window()
            run.wait_until_waiting()
            _palettes[program] = screenshot_palette(run.screenshot())
            run.key("space")
            check(run.wait() == 0, f"the palette's run failed ({run.describe()})")
    return _palettes[program]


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


def heights_growing(picture):
    """"start" while every point is unmade (black off the status line's
    cells), "generation" while some are, None once all heights are drawn."""
    def pixels(row):
        return {row[i:i + 3] for i in range(0, len(row), 3)}

    black = b"\0\0\0"
    drawn = [pixels(row) for y, row in enumerate(picture) if y not in STATUS_ROWS]
    if all(colours == {black} for colours in drawn):
        return "start"
    if any(black in colours for colours in drawn):
        return "generation"
    return None


def stage_shown(picture, palette):
    """The stage a 320 x 200 picture (rows of RGB bytes) shows: points still
    unmade while the heights grow, then shaded columns from the left."""
    growing = heights_growing(picture)
    if growing:
        return growing

    def shaded(x):
        return any(row[3 * x:3 * x + 3] in palette.shaded for row in picture[1:199])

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
