#!/usr/bin/python3
"""Runs every command the README shows, as written, and checks that it does
what the README says.

A command is a code span (between backticks, over line ends too) that
starts with `landform` or `build/landform`, or such a part of a chain of
commands joined by `&&` (the parts before it build the program, which CI
has done). Each runs in a terminal (tmux, 200 x 60, no display: the
terminal is its screen) through the shell, in a directory where
`build/landform` and `landform` on the PATH are the program under test,
`docs/` is the README's pictures, `pictures/` an empty directory and a
screenshot of 12:34:56.78 lies under PrtSc's name, as after PrtSc, for
`landform-12-34-56-78-….png` (the ellipsis is the shell's `*`). Then:

- a command the README follows with says `MESSAGE` ends with exit code 1
  and the message;
- a slideshow with no screen runs until it is stopped: it is stopped with
  SIGTERM once it has saved its first picture and sleeps in its pause;
- any other ends with exit code 0 and, when it shows a picture, its
  notice, after a key typed once the picture is finished. The landscape it
  shows, or saves, is the one its --landscape names (by name, or by the
  Landscape text of the file). What it saves has that landscape's text.

Each command is a case of its own (case_NN_WORDS, NN its place in the
README), which CMake makes a test of; the README is read again when it
changes."""

import glob
import os
import re
import signal
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.images import png_texts  # noqa: E402
from e2e.tmux import ESCAPE, Tmux  # noqa: E402

README = os.path.join(HERE, "..", "..", "README.md")
SPAN = re.compile(r"`([^`]+)`")
RUN = re.compile(r"(?:build/)?landform(?: |$)")
SAYS = re.compile(r"\s*says\s+`([^`]+)`")
LANDSCAPE_SHOWN = re.compile(r"Landscape (\d\d:\d\d:\d\d\.\d\d)")
NAME = re.compile(r"\d\d:\d\d:\d\d\.\d\d")
RC = re.compile(r"^rc=\d+$", re.M)
# nanosleep and clock_nanosleep, which the C library's nanosleep calls.
SLEEPS = {"x86_64": ("35", "230"), "aarch64": ("101", "115")}[os.uname().machine]


def readme_commands():
    """(command, message the README says it writes or None), in order."""
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    commands = []
    for span in SPAN.finditer(text):
        said = SAYS.match(text, span.end())
        for part in span.group(1).split("&&"):
            command = " ".join(part.split())
            if RUN.match(command):
                commands.append((command, " ".join(said.group(1).split()) if said else None))
    return commands


def landscape_named(command, folder):
    """The landscape the command's --landscape names, if it names one."""
    match = re.search(r"--landscape[ =](\S+)", command)
    if not match:
        return None
    value = match.group(1)
    if NAME.fullmatch(value):
        return value
    files = glob.glob(os.path.join(folder, value.replace("…", "*")))
    check(len(files) == 1, f"{command}: its file {value} is {files}")
    return png_texts(files[0]).get("Landscape")


def prepare(program, folder):
    os.makedirs(os.path.join(folder, "build"))
    os.makedirs(os.path.join(folder, "bin"))
    os.makedirs(os.path.join(folder, "pictures"))
    os.symlink(program, os.path.join(folder, "build", "landform"))
    os.symlink(program, os.path.join(folder, "bin", "landform"))
    os.symlink(os.path.abspath(os.path.join(HERE, "..", "..", "docs")),
               os.path.join(folder, "docs"))
    with Tmux("readme-setup") as tmux:
        tmux.start(f"cd {folder} && {program} --screen=none --landscape 12:34:56.78 --save ./")
        check(tmux.exit_status(20) == 0, "the screenshot for the README's commands not saved")


def finished(tmux, program):
    """The program in the pane waits for its key with its picture all out."""
    pid = processes.running(program, [tmux.pane_pid(), *processes.descendants(tmux.pane_pid())])
    return pid is not None and processes.blocked_reading(pid) and tmux.drained(pid)


def files_in(folder):
    """The files in the folder and in its pictures/, by their paths there."""
    return {name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name))} | \
        {os.path.join("pictures", name) for name in os.listdir(os.path.join(folder, "pictures"))}


def run(program, folder, command, said):
    files_before = files_in(folder)
    expected = landscape_named(command, folder)
    with Tmux("readme") as tmux:
        tmux.program = program
        # The shell stays: a pane whose program ends at once may lose its
        # last output to tmux's noticing the end first.
        tmux.start(f"cd {folder} && PATH={folder}/bin:$PATH && {command}; echo \"rc=$?\"; "
                   "exec cat", env={"TERM": "xterm-256color"})
        saver = "--screen=none" in command and "--again" in command
        shown = None

        def progress():
            nonlocal shown
            if RC.search(tmux.screen()):
                return "ended"
            if saver:  # its first picture written, it sleeps in its pause
                pid = processes.running(program, [tmux.pane_pid(),
                                                  *processes.descendants(tmux.pane_pid())])
                call = pid and processes.syscall(pid)
                return "saved" if os.listdir(os.path.join(folder, "pictures")) and call and \
                    call[0] in SLEEPS else None
            if finished(tmux, program):
                shown = ESCAPE.sub("", tmux.screen())
                return "finished"
            return None

        state = wait_for(progress, 60, f"{command} to end or finish its picture", interval=0.02)
        if state == "saved":
            os.kill(tmux.program_pid(program), signal.SIGTERM)
            code = int(tmux.shell_line("rc", 10, f"{command} to end"))
            check(code == 128 + signal.SIGTERM, f"{command}: ended with {code}, not by SIGTERM")
        elif state == "finished":
            name = LANDSCAPE_SHOWN.search(shown)
            check(name, f"{command}: no landscape named under the finished picture")
            check(expected is None or name.group(1) == expected,
                  f"{command}: grew {name.group(1)}, not {expected}")
            tmux.keys("x")
        code = 0 if state == "saved" else int(tmux.shell_line("rc", 20, f"{command} to end"))

        def screen():
            return ESCAPE.sub("", tmux.screen(history=True))
        if said is not None:
            check(code == 1, f"{command}: exit code {code}, not 1")
            wait_for(lambda: said in screen(), 10, f"{command} to say {said!r}")
            return
        check(code == 0, f"{command}: exit code {code}")
        if state == "finished":
            wait_for(lambda: "Landform:" in screen(), 10, f"{command}'s notice at the end")
        for name in files_in(folder) - files_before:
            path = os.path.join(folder, name)
            text = png_texts(path).get("Landscape")
            check(text and (expected is None or text == expected),
                  f"{command}: saved {name} with the Landscape text {text!r}, not {expected}")
            os.unlink(path)


def command_case(command, said):
    def case(program):
        with tempfile.TemporaryDirectory() as folder:
            prepare(program, folder)
            try:
                run(program, folder, command, said)
            except Failure as failure:
                raise Failure(f"README: {failure}") from None
    return case


# One case a command, named after its place in the README and its words.
for number, (readme_command, readme_said) in enumerate(readme_commands(), start=1):
    slug = re.sub(r"[^a-z0-9]+", "_", readme_command.lower()).strip("_")[:48].strip("_")
    globals()[f"case_{number:02d}_{slug}"] = command_case(readme_command, readme_said)


if __name__ == "__main__":
    raise SystemExit(main(cases_in(globals())))
