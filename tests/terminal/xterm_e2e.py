#!/usr/bin/env python3
"""End to end, what the terminal answers and what the user says: the real
program in a real xterm under Xvfb (Debian's, which sets TERM=xterm, whose
terminfo entry says 8 colours), the picture read back from a screenshot of its
window and the bytes it was sent from xterm's own log; NO_COLOR in tmux; and
a slow link whose buffer is outside the pty, as over ssh, where only the
answers show how much is on its way.

    xterm_e2e.py --list
    xterm_e2e.py --program build/release/app/landform --case NAME
"""

import contextlib
import os
import re
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from e2e import processes  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.environment import ENCLOSING_TERMINAL, scrubbed  # noqa: E402
from e2e.images import image_as_ppm  # noqa: E402
from e2e.pane import colour_kinds  # noqa: E402
from e2e.xvfb import Xvfb  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from harness import reference_palette  # noqa: E402

# xterm's 16 ANSI colours as it draws them by default: all an 8- or 16-colour
# picture can have. The picture's own colours, in 256 or 24-bit colour or
# sixels, are (nearly all) none of them.
ANSI = {(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
        (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
        (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)}
SIXELS = re.compile(rb"\x1bP[0-9;]*q")


def terminal_environment(xvfb):
    """What a terminal emulator on this display starts with: nothing of the
    terminal the case runs in, nor of a colour choice; it sets TERM itself."""
    return scrubbed(("TERM", "NO_COLOR", "XTERM_VERSION") + ENCLOSING_TERMINAL, xvfb.environment(),
                    LANG="C.UTF-8")


class Xterm:
    """The program run in an xterm of 160 x 50 cells on its own display, as
    `xterm -e`; xterm logs all it is sent, and the shell around the program
    writes its exit status where the case reads it."""

    def __init__(self, program, options, xterm_options=(), job_control=False):
        self.directory = tempfile.TemporaryDirectory(prefix="landform-xterm-")
        self.log = os.path.join(self.directory.name, "sent")
        self.status = os.path.join(self.directory.name, "status")
        self.xvfb = Xvfb()
        env = terminal_environment(self.xvfb)
        # The shell outlives Ctrl-C and Ctrl-\\ (which the tty sends to it
        # too) to tell how the program ended; the program has them as usual.
        command = f'trap : INT QUIT; "$0" "$@"; echo $? > {self.status}'
        # With job control (an interactive bash, no start-up files), Ctrl-Z
        # stops the program as a job, and the shell writes 148 for it; it
        # then waits for a line, so that the stopped job is not orphaned (and
        # hung up) by the shell's end.
        shell = ["sh"]
        if job_control:
            shell = ["bash", "--norc", "--noprofile", "-i"]
            command += "; read held"
        self.process = subprocess.Popen(
            ["xterm", *xterm_options, "-geometry", "160x50", "-l", "-lf", self.log,
             "-e", *shell, "-c", command, program, *options],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.program_path = program
        # A loaded machine has been seen to take over 20 s to show the window.
        self.window = wait_for(self._window, 60, "the xterm window")
        self.program = wait_for(lambda: self._program(program), 60, "the program in xterm")

    def _window(self):
        found = self.xvfb.tool("xdotool", "search", "--onlyvisible", "--pid",
                               str(self.process.pid), check_result=False).stdout.split()
        return found[0] if found else None

    def _program(self, program):
        for shell in processes.children(self.process.pid):
            for child in processes.children(shell):
                if processes.runs(child, program):
                    return child
        return None

    def colours(self):
        """The colours of the window's pixels that are neither xterm's white
        background nor black, with how many pixels have each."""
        shot = os.path.join(self.directory.name, "shot.png")
        self.xvfb.tool("import", "-window", self.window, shot)
        _, _, rows = image_as_ppm(shot)
        counts = {}
        for row in rows:
            for x in range(0, len(row), 3):
                colour = (row[x], row[x + 1], row[x + 2])
                counts[colour] = counts.get(colour, 0) + 1
        for plain in ((255, 255, 255), (0, 0, 0)):
            counts.pop(plain, None)
        return counts

    def press_key(self):
        self.xvfb.tool("xdotool", "windowfocus", "--sync", self.window)
        self.xvfb.tool("xdotool", "key", "x")

    def exit_status(self, timeout):
        def written():
            with contextlib.suppress(OSError):
                with open(self.status) as file:
                    text = file.read().strip()
                    return text or None
            return None
        return wait_for(written, timeout, "the program's exit status")

    def sent(self):
        """What xterm was sent, but the 24-bit colour set only to ask whether
        xterm keeps it."""
        with open(self.log, "rb") as file:
            return file.read().replace(b"\x1b[38;2;1;2;3m", b"")

    def close(self):
        processes.stop(self.process)
        self.xvfb.stop()
        self.directory.cleanup()


def picture_colours(xterm, what):
    """The finished picture, once xterm shows it in colours beyond its 16:
    nearly all of its coloured pixels none of them, whatever the landscape
    (a sea of one colour in 256 colours passes, as it should)."""
    processes.wait_until_waiting(xterm.program, timeout=60)
    seen = {}

    def beyond_ansi():
        seen.update(counts=xterm.colours())
        counts = seen["counts"]
        total = sum(counts.values())
        plain = sum(count for colour, count in counts.items() if colour in ANSI)
        return total > 100000 and plain < total / 10
    try:
        wait_for(beyond_ansi, 10, what)
    except Failure:
        counts = seen.get("counts", {})
        common = sorted(counts.items(), key=lambda item: -item[1])[:8]
        raise Failure(f"{what}: {len(counts)} colours, the commonest {common}") from None
    return seen["counts"]


def end_with_key(xterm):
    xterm.press_key()
    check(xterm.exit_status(20) == "0", "the run did not end with 0")


def case_xterm_colours(program):
    # Plain xterm (TERM=xterm, colors#8): asked, it keeps a 24-bit colour, so
    # it gets 24-bit colour; the picture shows far more than 16 colours.
    xterm = Xterm(program, ["--fast", "--terminal"])
    try:
        counts = picture_colours(xterm, "a picture in more than 16 colours")
        print(f"plain xterm: {len(counts)} colours")
        end_with_key(xterm)
        sent = xterm.sent()
        check(colour_kinds(sent) == {"24-bit"}, f"colours sent: {sorted(colour_kinds(sent))}")
        check(not SIXELS.search(sent), "sixels were sent to a terminal without them")
    finally:
        xterm.close()


class Emulator(Xterm):
    """The program run in another terminal emulator of 160 x 50 cells (its
    command before the shell's), on a display of its own large enough for
    it; it keeps no log."""

    def __init__(self, program, options, command, env_extra=()):
        # pylint: disable=super-init-not-called
        self.directory = tempfile.TemporaryDirectory(prefix="landform-terminal-")
        self.log = None
        self.status = os.path.join(self.directory.name, "status")
        self.xvfb = Xvfb(width=1920, height=1200)
        env = terminal_environment(self.xvfb)
        env.update(env_extra)
        shell = f'"$0" "$@"; echo $? > {self.status}'
        self.process = subprocess.Popen(
            [*command, "sh", "-c", shell, program, *options],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.program_path = program
        self.window = wait_for(self._window, 30, f"the {command[0]} window")
        self.program = wait_for(lambda: self._in_terminal(program), 30,
                                f"the program in {command[0]}")

    def _in_terminal(self, program):
        for child in processes.descendants(self.process.pid):
            if processes.runs(child, program):
                return child
        return None


MLTERM = ["mlterm", "-g", "160x50", "-e"]
# Kitty under Xvfb needs software OpenGL; no configuration of the user's.
KITTY = ["kitty", "--config", "NONE", "-o", "initial_window_width=160c",
         "-o", "initial_window_height=50c", "-o", "remember_window_size=no"]


def through_percents(colour):
    """A colour as sixels carry it: each component to the nearest whole
    percent, and back as the terminal makes it, rounded (xterm) or cut
    (mlterm): the colours it may show."""
    parts = [{(percent * 255 + 50) // 100, percent * 255 // 100}
             for percent in ((value * 200 + 255) // 510 for value in colour)]
    return {(r, g, b) for r in parts[0] for g in parts[1] for b in parts[2]}


def check_whole_crisp_picture(terminal, what, sixels=False):
    """The finished picture on the screen, read back: it fills the 49 cell
    rows above the last (none lost to a scroll), the last row free of it
    for the status line, enlarged crisply (most pixels have the colour of
    the one beside and the one below them, as whole multiples give) and in
    the window's own colours (those of its screenshots; for sixels, in the
    whole percents they carry, the nearest they have): all but the blends
    of the smooth step."""
    palette = set()
    for colour in reference_palette(terminal.program_path, terminal.xvfb).colours:
        palette |= through_percents(colour) if sixels else {colour}
    processes.wait_until_waiting(terminal.program, timeout=60)
    shot = os.path.join(terminal.directory.name, "shot.png")

    seen = {}

    def shown():
        # The terminal may draw what it has taken in a moment later: until
        # the picture reaches the 49th row, or never.
        terminal.xvfb.tool("import", "-window", terminal.window, shot)
        width, height, rows = image_as_ppm(shot)
        picture = [y for y, row in enumerate(rows)
                   if sum(1 for x in range(0, len(row), 3)
                          if (row[x], row[x + 1], row[x + 2]) not in PLAIN) > width // 4]
        seen.update(shot=(width, height, rows, picture))
        return picture and picture[-1] >= 48.5 * height / 50
    with contextlib.suppress(Failure):
        wait_for(shown, 20, f"{what}: the whole picture")
    width, height, rows, picture = seen["shot"]
    check(picture, f"{what}: no picture")
    cell = height / 50
    top, bottom = picture[0], picture[-1]
    print(f"{what}: picture rows {top}..{bottom} of {height} (cells of {cell:.1f})")
    check(top < cell, f"{what}: the picture starts at pixel row {top}, below the first cell row")
    check(bottom >= 48.5 * cell, f"{what}: the picture ends at pixel row {bottom}: a row was lost")
    check(bottom < 49.2 * cell, f"{what}: the picture reaches the status line (row {bottom})")
    same_right = same_below = total = 0
    for y in range(top, bottom, 3):
        row, below = rows[y], rows[y + 1]
        for x in range(0, len(row) - 3, 9):
            total += 1
            same_right += row[x:x + 3] == row[x + 3:x + 6]
            same_below += row[x:x + 3] == below[x:x + 3]
    print(f"{what}: {same_right / total:.2f} like the pixel beside, {same_below / total:.2f} below")
    own = sum(1 for y in range(top, bottom + 1, 3) for x in range(0, width * 3, 9)
              if tuple(rows[y][x:x + 3]) in palette or tuple(rows[y][x:x + 3]) in PLAIN)
    share = own / (len(range(top, bottom + 1, 3)) * len(range(0, width * 3, 9)))
    print(f"{what}: {share:.2f} of the pixels in the window's own colours")
    check(share > 0.5, f"{what}: only {share:.2f} of the pixels in the window's colours")
    check(same_right / total > 0.35 and same_below / total > 0.35,
          f"{what}: not enlarged crisply ({same_right / total:.2f}, {same_below / total:.2f})")


# Background, text and the picture's black bars.
PLAIN = {(255, 255, 255), (0, 0, 0)}


def case_xterm_sixels(program):
    # xterm -ti vt340 says sixels among its device attributes: the picture
    # is sixel images, in its own colours, whole and crisp above the status
    # line, which names the landscape.
    xterm = Xterm(program, ["--fast", "--terminal"], ["-ti", "vt340"])
    try:
        counts = picture_colours(xterm, "a sixel picture")
        print(f"xterm -ti vt340: {len(counts)} colours")
        check_whole_crisp_picture(xterm, "xterm -ti vt340", sixels=True)
        end_with_key(xterm)
        sent = xterm.sent()
        check(SIXELS.search(sent), "no sixels were sent")
        check(not colour_kinds(sent), f"coloured cells were sent: {sorted(colour_kinds(sent))}")
        check(re.search(rb"\x1b\[50;\d+HLandscape \d\d:\d\d:\d\d\.\d\d", sent),
              "the status line does not name the landscape")
    finally:
        xterm.close()


def program_end(pid, timeout):
    """The Moment the program ended."""
    return processes.state_reached(pid, "ZX", timeout, "the program to end")[0]


# Ctrl-C and Ctrl-\\ typed as keys end the run this soon, though xterm's tty
# flushes the answers owed when it makes them a signal.
BREAK_KEY_LIMIT = 0.1


def case_break_keys_in_xterm(program):
    """Ctrl-C and Ctrl-\\ typed in a real xterm (xdotool) while the picture
    grows, ten times each: the run ends within a tenth of a second of the
    program's own time after xdotool has sent the key, with Ctrl-Break's
    status or by SIGQUIT."""
    for what, key, status in (("Ctrl-C", "ctrl+c", "255"),
                              ("Ctrl-\\", "ctrl+backslash", str(128 + 3))):
        times = []
        for run in range(10):
            stage = f"{what}, run {run + 1}"
            xterm = Xterm(program, ["--terminal"])
            try:
                pid = xterm.program
                # Past the questions, with frames on their way.
                wait_for(lambda: b"Generating altitudes" in xterm.sent(), 20,
                         f"{stage}: the picture to grow", interval=0.005)
                xterm.xvfb.tool("xdotool", "windowfocus", "--sync", xterm.window)
                xterm.xvfb.tool("xdotool", "key", key)
                start = processes.moment(pid)
                taken = processes.took(start, program_end(pid, 10))
                times.append(taken)
                code = xterm.exit_status(10)
                check(code == status, f"{stage}: exit status {code}, expected {status}")
                check(taken < BREAK_KEY_LIMIT,
                      f"{stage}: ended {1000 * taken:.0f} ms after the key, expected < "
                      f"{1000 * BREAK_KEY_LIMIT:.0f} ms")
            finally:
                xterm.close()
        print(f"{what}: {', '.join(f'{1000 * t:.0f}' for t in times)} ms")


def program_stopped(pid, timeout):
    """The Moment the program was stopped as a job; a program that ends
    instead fails."""
    stopped, state = processes.state_reached(pid, "TZX", timeout, "the program to stop")
    check(state == "T", "the program ended instead of stopping")
    return stopped


def case_suspend_key_in_xterm(program):
    """Ctrl-Z typed in a real xterm (xdotool) while the picture grows, under
    a shell with job control, ten times: the run gives the terminal back and
    stops within a tenth of a second of the program's own time after xdotool
    has sent the key, though the tty flushes the answers owed; the shell
    sees it stopped (148)."""
    times = []
    for run in range(10):
        stage = f"Ctrl-Z, run {run + 1}"
        xterm = Xterm(program, ["--terminal"], job_control=True)
        try:
            pid = xterm.program
            wait_for(lambda: b"Generating altitudes" in xterm.sent(), 20,
                     f"{stage}: the picture to grow", interval=0.005)
            xterm.xvfb.tool("xdotool", "windowfocus", "--sync", xterm.window)
            xterm.xvfb.tool("xdotool", "key", "ctrl+z")
            start = processes.moment(pid)
            taken = processes.took(start, program_stopped(pid, 10))
            times.append(taken)
            code = xterm.exit_status(10)
            check(code == "148", f"{stage}: the shell saw {code}, expected 148 (stopped)")
            check(taken < BREAK_KEY_LIMIT,
                  f"{stage}: stopped {1000 * taken:.0f} ms after the key, expected < "
                  f"{1000 * BREAK_KEY_LIMIT:.0f} ms")
        finally:
            with contextlib.suppress(ProcessLookupError):
                os.kill(xterm.program, signal.SIGKILL)
            xterm.close()
    print(f"Ctrl-Z: {', '.join(f'{1000 * t:.0f}' for t in times)} ms")


def case_mlterm_sixels(program):
    # mlterm names itself (TERM=mlterm) and draws sixels: the same whole,
    # crisp picture above its status line, paced as a user sees it.
    mlterm = Emulator(program, ["--terminal"], MLTERM)
    try:
        check_whole_crisp_picture(mlterm, "mlterm", sixels=True)
        end_with_key(mlterm)
    finally:
        mlterm.close()


def case_kitty_images(program):
    # Kitty names itself (TERM=xterm-kitty): its own images, PNGs shown
    # pixel for pixel in the frame's own colours, whole and crisp.
    kitty = Emulator(program, ["--fast", "--terminal"], KITTY, {"LIBGL_ALWAYS_SOFTWARE": "1"})
    try:
        check_whole_crisp_picture(kitty, "kitty")
        end_with_key(kitty)
    finally:
        kitty.close()


def frames_sent(log):
    """What xterm was sent, cut after each frame's end (the end of a
    synchronised update), as text."""
    end = "\x1b[?2026l"
    pieces = log.decode("utf-8", "replace").split(end)
    return [piece + end for piece in pieces[:-1]]


def case_light_background(program):
    # A light xterm (-bg white): from the first frame on every cell of the
    # picture shows the picture's black or its colours, never the terminal's
    # own background, whether the terminal erases cells in a colour (TERM=xterm
    # has bce) or not (tmux-256color has neither bce nor ech), and though
    # cells still being drawn wait, paced, for a later frame. xterm's log is
    # read back through pyte, frame by frame; the picture's cells are those
    # of a colour of their own when the run is done.
    import pyte  # pylint: disable=import-outside-toplevel
    for entry in ("xterm", "tmux-256color"):
        xterm = Xterm(program, ["--terminal"], ["-bg", "white", "-fg", "black", "-tn", entry])
        try:
            processes.wait_until_waiting(xterm.program, timeout=120)
            end_with_key(xterm)
            with open(xterm.log, "rb") as file:
                frames = frames_sent(file.read())
        finally:
            xterm.close()
        check(len(frames) > 10, f"TERM={entry}: {len(frames)} frames")
        screen = pyte.Screen(160, 50)
        stream = pyte.Stream(screen)
        shown = []  # after each frame, the cells at the terminal's own background
        for frame in frames:
            stream.feed(frame)
            shown.append({(x, y) for y in range(50) for x in range(160)
                          if screen.buffer[y][x].bg == "default"})
        coloured = [(x, y) for y in range(50) for x in range(160) if (x, y) not in shown[-1]]
        check(len(coloured) > 160 * 40, f"TERM={entry}: a picture of {len(coloured)} cells")
        left, right = min(x for x, _ in coloured), max(x for x, _ in coloured)
        top, bottom = min(y for _, y in coloured), max(y for _, y in coloured)
        picture = {(x, y) for x in range(left, right + 1) for y in range(top, bottom + 1)}
        for number, default in enumerate(shown):
            light = picture & default
            check(not light, f"TERM={entry}: frame {number + 1} of {len(frames)} shows "
                             f"{len(light)} cells of the picture at xterm's background, "
                             f"such as {sorted(light)[:3]}")
        print(f"TERM={entry}: {len(frames)} frames, the picture's {len(picture)} cells never "
              "at the terminal's background")


if __name__ == "__main__":
    sys.exit(main(cases_in(globals())))
