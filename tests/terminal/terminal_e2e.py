#!/usr/bin/env python3
"""End-to-end runs of landform in a real terminal: tmux, on a private server.

Each case starts its own tmux server, runs the real program in a pane (as the
pane's own process, or from a shell in it when what is left for the shell
matters), types at it with send-keys and reads the screen back with
capture-pane. Usage: terminal_e2e.py --program PATH --case NAME
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

HALF_BLOCK = "\u2584"
ESCAPE = re.compile(r"\x1b\[[0-9;:]*[A-Za-z]")
TRUE_COLOUR = re.compile(r"\x1b\[[0-9;]*(38;2;\d+;\d+;\d+)[0-9;]*m")
# A paced run takes about five seconds; fast, well under one.
PACED_RUN_SECONDS = 5.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Tmux:
    """One private tmux server with one session, t, of one window."""

    def __init__(self, case, columns=200, rows=60):
        self.name = f"landform-e2e-{case}-{os.getpid()}"
        self.socket = None
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "TMUX_PANE", "ENV")}
        self.run("new-session", "-d", "-s", "t", "-x", str(columns), "-y", str(rows),
                 "-e", "LANG=C.UTF-8", "sleep 600")
        self.run("set-option", "-g", "remain-on-exit", "on")
        self.socket = self.run("display-message", "-p", "#{socket_path}").strip()

    def run(self, *args):
        result = subprocess.run(["tmux", "-L", self.name, "-f", "/dev/null", *args],
                                capture_output=True, text=True, timeout=30, env=self.env)
        if result.returncode != 0:
            raise Failure(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def kill(self):
        subprocess.run(["tmux", "-L", self.name, "kill-server"], capture_output=True,
                       timeout=30, env=self.env)
        if self.socket:
            try:
                os.unlink(self.socket)  # tmux leaves it behind
            except FileNotFoundError:
                pass

    def start(self, command):
        """Runs command as the pane's process, in place of what ran there."""
        self.run("respawn-pane", "-k", "-t", "t", command)
        self.run("clear-history", "-t", "t")

    def keys(self, *names):
        self.run("send-keys", "-t", "t", *names)

    def type(self, text):
        self.run("send-keys", "-t", "t", "-l", text)

    def value(self, name):
        return self.run("display-message", "-p", "-t", "t", "#{" + name + "}").strip()

    def screen(self, escapes=False, history=False):
        args = ["capture-pane", "-p", "-t", "t"]
        if escapes:
            args.append("-e")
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
        """The value of the first line NAME=VALUE or NAME[VALUE] the shell wrote."""
        pattern = re.compile(r"^" + re.escape(name) + r"(?:=(\d+)|\[(.*)\])$", re.M)

        def found():
            match = pattern.search(self.screen())
            if match is None:
                return None
            return match.group(1) if match.group(1) is not None else match.group(2)
        return wait_for(found, timeout, what)


def wait_for(probe, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result is not None and result is not False:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


def picture_extent(screen_text):
    """Rows and columns of the half-block cells on a plain capture."""
    rows = []
    for number, line in enumerate(screen_text.split("\n")):
        if HALF_BLOCK in line:
            rows.append((number, line.index(HALF_BLOCK), line.rindex(HALF_BLOCK)))
    return rows


def wait_for_finished_picture(tmux, timeout):
    """Waits until the shading message is up and the screen has not changed
    for a while (many frames' time)."""
    last = [None, 0.0]

    def settled():
        text = tmux.screen(escapes=True)
        plain = ESCAPE.sub("", text)
        now = time.monotonic()
        if text != last[0] or "Generating shadows" not in plain or HALF_BLOCK not in plain:
            last[0], last[1] = text, now
            return None
        return text if now - last[1] >= 0.3 else None
    return wait_for(settled, timeout, "the finished picture")


def check_layout(tmux, columns, rows):
    """The picture is half blocks in 24-bit colour, 4:3, centred, with the
    console's message on the line under it."""
    coloured = wait_for_finished_picture(tmux, 30)
    plain = ESCAPE.sub("", coloured)
    extent = picture_extent(plain)
    check(extent, "no half-block cells on the screen")
    first_row, last_row = extent[0][0], extent[-1][0]
    height = last_row - first_row + 1
    check(len(extent) == height, f"the picture has gaps: rows {[r for r, _, _ in extent]}")
    lefts = {left for _, left, _ in extent}
    rights = {right for _, _, right in extent}
    check(len(lefts) == 1 and len(rights) == 1, f"ragged picture: {lefts} {rights}")
    left, right = lefts.pop(), rights.pop()
    width = right - left + 1
    check(abs(width - height * 8 / 3) <= 1 or width == columns,
          f"picture {width} x {height} cells is not 4:3 with 1:2 cells")
    check(abs(left - (columns - 1 - right)) <= 1, f"not centred across: {left} .. {right}")
    check(height + 1 <= rows and abs(first_row - (rows - height - 1 - first_row)) <= 1,
          f"not centred down: rows {first_row} .. {last_row} of {rows}")
    lines = coloured.split("\n")
    picture_lines = lines[first_row:last_row + 1]
    colours = set()
    for line in picture_lines:
        colours.update(TRUE_COLOUR.findall(line))
    check(all("38;2;" in line and "48;2;" in line for line in picture_lines),
          "a picture row without 24-bit colours")
    check(len(colours) > 30, f"only {len(colours)} colours: no landscape drawn")
    status = plain.split("\n")[last_row + 1]
    check("Generating shadows" in status[:columns],
          f"no status text under the picture: {status!r}")
    return width, height


def notice_lines(text):
    return [line for line in text.split("\n")
            if line.strip() and not line.startswith("Pane is dead")]


def shell(tmux):
    tmux.start("env PS1='$ ' sh")
    wait_for(lambda: tmux.screen().startswith("$"), 10, "the shell's prompt")


def stty_flags(text):
    return set(re.split(r"[\s;]+", text))


# The cases.

def case_picture(tmux, program):
    tmux.start(f"{program} --fast --terminal")
    width, height = check_layout(tmux, 200, 60)
    check((width, height) == (157, 59), f"picture {width} x {height}, expected 157 x 59")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "a key did not end the run with 0")


def case_key_ends(tmux, program):
    # No display and no --terminal: the terminal is the screen by default.
    tmux.start(f"{program} --fast")
    wait_for_finished_picture(tmux, 30)
    check(tmux.value("alternate_on") == "1", "mode 13h is not on the alternate screen")
    check(tmux.value("cursor_flag") == "0", "the cursor shows over the picture")
    tmux.keys("Enter")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    lines = notice_lines(tmux.screen(history=True))
    check(len(lines) == 3, f"expected the three notice lines, got {lines}")
    check(all(len(line.rstrip()) < 80 and "\x1b" not in line for line in lines),
          f"notice lines are not plain rows: {lines}")


def case_key_cuts_short(tmux, program):
    started = time.monotonic()
    tmux.start(f"{program} --terminal")
    wait_for(lambda: "Generating altitudes" in tmux.screen(), 20, "the picture to grow")
    pressed = time.monotonic()
    tmux.keys("q")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    taken = time.monotonic() - pressed
    check(taken < 1.5, f"the key took {taken:.2f} s to end the run")
    check(time.monotonic() - started < PACED_RUN_SECONDS,
          "the run was not cut short")
    check(len(notice_lines(tmux.screen(history=True))) == 3, "no notice after the key")


def run_from_shell(tmux, program, options="--fast --terminal"):
    tmux.type(f'{program} {options}; echo "rc=$?"; read line; echo "got[$line]"')
    tmux.keys("Enter")


def case_extended_keys(tmux, program):
    # Each key's codes are all taken: nothing of it reaches the shell. Ctrl-Z
    # is a key like the others, and a UTF-8 character is one keystroke.
    for key in ("F1", "Left", "F12", "DC", "Escape", "C-z", "\u00e9"):
        shell(tmux)
        run_from_shell(tmux, program)
        wait_for_finished_picture(tmux, 30)
        tmux.keys(key)
        code = tmux.shell_line("rc", 10, f"the run to end after {key}")
        check(code == "0", f"{key}: exit code {code}")
        tmux.keys("Enter")
        line = tmux.shell_line("got", 10, f"the shell's line after {key}")
        check(line == "", f"{key} left {line!r} for the shell")


def case_keys_left_for_shell(tmux, program):
    shell(tmux)
    run_from_shell(tmux, program)
    wait_for_finished_picture(tmux, 30)
    tmux.type("abc")
    code = tmux.shell_line("rc", 10, "the run to end")
    check(code == "0", f"exit code {code}")
    tmux.keys("Enter")
    line = tmux.shell_line("got", 10, "the shell's line")
    check(line == "bc", f"the shell got {line!r}, expected 'bc'")


def case_ctrl_c(tmux, program):
    tmux.start(f"{program} --terminal")
    wait_for(lambda: "Generating altitudes" in tmux.screen(), 20, "the picture to grow")
    tmux.keys("C-c")
    check(tmux.exit_status(10) == 255, "Ctrl-C did not end the run with 255")
    text = tmux.screen(history=True)
    check("^C" in text, f"no ^C on the screen: {notice_lines(text)}")
    check(tmux.value("alternate_on") == "0", "the alternate screen is still on")


def case_signals(tmux, program):
    # Killed by a signal mid-run, the program leaves the terminal usable.
    for number, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGHUP, "SIGHUP"),
                         (signal.SIGQUIT, "SIGQUIT")):
        with tempfile.TemporaryDirectory() as directory:
            pid_file = os.path.join(directory, "pid")
            shell(tmux)
            tmux.type(f"ulimit -c 0; sh -c 'echo $$ > {pid_file}; exec {program} --terminal'; "
                      f'echo "rc=$?"; stty -a')
            tmux.keys("Enter")
            wait_for(lambda: "Generating altitudes" in tmux.screen(), 20, "the picture to grow")
            with open(pid_file) as f:
                pid = int(f.read())
            os.kill(pid, number)
            code = tmux.shell_line("rc", 10, f"the shell after {name}")
            check(code == str(128 + number), f"{name}: exit code {code}, expected {128 + number}")
            text = wait_for(lambda: (lambda s: s if "speed" in s else None)(tmux.screen()), 10,
                            "stty's report")
            flags = stty_flags(text)
            for flag in ("icanon", "echo", "isig", "icrnl"):
                check(flag in flags, f"{name}: stty shows -{flag}")
            check(tmux.value("alternate_on") == "0", f"{name}: alternate screen still on")
            check(tmux.value("cursor_flag") == "1", f"{name}: cursor still hidden")


def case_resize(tmux, program):
    tmux.start(f"{program} --terminal")
    wait_for(lambda: HALF_BLOCK in tmux.screen(), 20, "the picture to grow")
    time.sleep(0.5)
    tmux.run("resize-window", "-t", "t", "-x", "120", "-y", "40")
    width, height = check_layout(tmux, 120, 40)
    check((width, height) == (104, 39), f"after the resize {width} x {height}, expected 104 x 39")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")


def case_small_terminal(tmux, program):
    tmux.run("resize-window", "-t", "t", "-x", "20", "-y", "10")
    tmux.start(f"{program} --fast --terminal")
    text = wait_for(lambda: (lambda s: s if HALF_BLOCK in s and "Generating shad" in s else None)(
        tmux.screen()), 30, "the picture")
    extent = picture_extent(text)
    check(len(extent) == 7 and all(left == 0 and right == 19 for _, left, right in extent),
          f"20 x 10 terminal: picture rows {extent}")
    tmux.keys("x")
    check(tmux.exit_status(10) == 0, "the run did not end with 0")
    check("Landform" in tmux.screen(history=True).replace("\n", ""), "no notice")


def case_no_terminal(tmux, program):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with tempfile.TemporaryDirectory() as directory:
        output = os.path.join(directory, "output")
        with open(output, "w") as out:
            code = subprocess.run(["setsid", "-w", program], stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT, env=env,
                                  timeout=30).returncode
        with open(output) as f:
            text = f.read()
    check(code == 1, f"exit code {code}, expected 1")
    check("no screen to draw on" in text and "not a terminal" in text,
          f"unclear message: {text!r}")
    # A terminal that cannot show anything, and standard output not a terminal.
    for command, reason in (("env TERM=dumb {p} --terminal", "dumb"),
                            ("{p} --terminal > /dev/null", "not a terminal")):
        shell(tmux)
        tmux.type(command.format(p=program) + '; echo "rc=$?"')
        tmux.keys("Enter")
        code = tmux.shell_line("rc", 10, "the program to end")
        text = tmux.screen()
        check(code == "1" and reason in text, f"{command}: {notice_lines(text)}")


CASES = {name[len("case_"):]: function for name, function in globals().items()
         if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)

    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    subprocess.run([os.path.join(root, "tools", "install-deps")], check=True)

    tmux = Tmux(arguments.case)
    # A test runner that gives up on us sends SIGTERM: take the server down too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    try:
        CASES[arguments.case](tmux, program)
    except Failure as failure:
        print(f"FAILED {arguments.case}: {failure}")
        try:
            print("--- screen ---")
            print(ESCAPE.sub("", tmux.screen(history=True)))
        except Failure:
            pass
        return 1
    finally:
        tmux.kill()
    print(f"passed {arguments.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
