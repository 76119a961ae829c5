#!/usr/bin/python3
"""End-to-end tests of --save with no screen at all (--screen=none): run as a
script or a timer would run it, with no display, no terminal and nothing on
standard input, it writes the picture and says nothing; what it cannot do it
refuses before the run, or reports with exit code 1 and leaves no file.

A case is a function case_NAME(program) below; CMake makes a test of each."""

import os
import pty
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import check, poll  # noqa: E402
from e2e.driver import cases_in, main  # noqa: E402
from e2e.environment import without_display  # noqa: E402
from e2e.images import png_header_and_palette, png_texts  # noqa: E402

LANDSCAPE = "12:34:56.78"
PRTSC_NAME = re.compile(r"landform-12-34-56-78-\d{8}-\d{6}(-\d+)?\.png")


def unattended_environment():
    """The environment of a timer's job: no display and no terminal to use."""
    return without_display("TERM", "SDL_VIDEODRIVER", LANG="C.UTF-8")


def unattended(program, *options, cwd=None, stdout=subprocess.PIPE, limits=(), timeout=20):
    """Runs the program in a session of its own (no controlling terminal),
    standard input /dev/null; (exit code, standard output, standard error)."""
    def limit():
        for kind, value in limits:
            resource.setrlimit(kind, (value, value))

    result = subprocess.run([program, *options], cwd=cwd, env=unattended_environment(),
                            stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                            start_new_session=True, preexec_fn=limit, timeout=timeout,
                            check=False)
    return result.returncode, result.stdout or b"", result.stderr.decode(errors="replace")


def saved(path):
    """The bytes of a saved picture, checked to be PrtSc's kind of PNG."""
    (width, height, depth, kind), palette = png_header_and_palette(path)
    check((width, height, depth, kind, len(palette)) == (1600, 1200, 8, 3, 256),
          f"{path} is {width} x {height}, depth {depth}, colour type {kind}, "
          f"{len(palette)} colours: not PrtSc's 1600 x 1200 paletted PNG")
    with open(path, "rb") as png:
        return png.read()


def case_saved_unattended(program):
    """--save FILE, --save DIR/ and --save - with no display, no terminal and
    nothing on standard input: exit code 0, nothing said, the same PNG three
    times with the landscape's name in its text; in a directory under PrtSc's
    name, never over a file (the next -N where this second's name is taken)."""
    with tempfile.TemporaryDirectory() as folder:
        code, out, err = unattended(program, "--save", "x.png", "--screen=none",
                                    "--landscape", LANDSCAPE, cwd=folder)
        check((code, out, err) == (0, b"", ""), f"exit code {code}, said {out!r} {err!r}")
        first = saved(os.path.join(folder, "x.png"))
        check(png_texts(os.path.join(folder, "x.png")) == {"Landscape": LANDSCAPE},
              f"texts {png_texts(os.path.join(folder, 'x.png'))}")

        shots = os.path.join(folder, "shots")
        os.mkdir(shots)
        now = time.time()
        taken = {time.strftime("landform-12-34-56-78-%Y%m%d-%H%M%S.png", time.localtime(now + s))
                 for s in range(-1, 11)}
        for name in taken:
            with open(os.path.join(shots, name), "w") as existing:
                existing.write("taken")
        code, out, err = unattended(program, "--screen=none", "--landscape", LANDSCAPE,
                                    "--save", "shots/", cwd=folder)
        check((code, out, err) == (0, b"", ""), f"exit code {code}, said {out!r} {err!r}")
        made = set(os.listdir(shots)) - taken
        check(len(made) == 1 and PRTSC_NAME.fullmatch(next(iter(made))) and
              next(iter(made)).endswith("-1.png"), f"saved in the directory as {made}")
        check(saved(os.path.join(shots, next(iter(made)))) == first,
              "the directory's picture differs from the file's")
        for name in taken:
            with open(os.path.join(shots, name)) as existing:
                check(existing.read() == "taken", f"{name} was overwritten")

        code, out, err = unattended(program, "--screen=none", "--save", "-",
                                    "--landscape", LANDSCAPE)
        check(code == 0 and err == "" and out == first,
              f"--save - ended with {code}, said {err!r}, wrote {len(out)} other bytes")


def case_refused(program):
    """Names --save will not take, and options that do not go together: exit
    code 2 before anything is grown, one message saying why, nothing made
    and nothing overwritten."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "there.png"), "w") as existing:
            existing.write("mine")
        os.symlink("nowhere.png", os.path.join(folder, "dangling.png"))
        os.symlink("there.png", os.path.join(folder, "linked.png"))
        before = sorted(os.listdir(folder))
        refusals = [
            (("--save", "there.png"), "'there.png' is there already"),
            (("--save", "dangling.png"), "'dangling.png' is there already"),
            (("--save", "linked.png"), "'linked.png' is there already"),
            (("--save", "missing/x.png"), "cannot save as 'missing/x.png': No such file"),
            (("--save", "there.png/x.png"), "cannot save as 'there.png/x.png': Not a directory"),
            (("--save", "missing/"), "cannot save in 'missing/': No such file"),
            (("--save", "there.png/"), "cannot save in 'there.png/': Not a directory"),
            (("--save", "\x1b]2;owned\x07.png/y"), "'\\x1b]2;owned\\x07.png/y'"),
            (("--save", ""), "--save needs a file, a directory or -"),
            (("--save",), "--save needs a value"),
            (("--save", "y.png", "--again", "1"), "give --save a directory"),
            (("--save", "-", "--terminal"), "add --screen=none"),
            (("--again", "-1"), "--again takes seconds from 0 to 86400, not '-1'"),
            (("--again", "1e3"), "not '1e3'"),
            (("--again", "86401"), "not '86401'"),
            (("--again", "nan"), "not 'nan'"),
            (("--screen=nowhere",), "--screen takes window, terminal or none, not 'nowhere'"),
            (("--terminal", "--screen=none"), "--terminal and --screen=none exclude each other"),
            (("--screen=none", "--window"), "--window and --screen=none exclude each other"),
        ]
        for options, message in refusals:
            chosen = any(option.startswith(("--screen", "--terminal", "--window"))
                         for option in options)
            code, out, err = unattended(program, *(() if chosen else ("--screen=none",)),
                                        *options, cwd=folder)
            check(code == 2 and out == b"" and message in err.splitlines()[0],
                  f"{options}: exit code {code}, said {err!r}, not {message!r}")
            check("\x1b" not in err, f"{options}: an escape reached the message")
            check(sorted(os.listdir(folder)) == before,
                  f"{options}: the folder holds {sorted(os.listdir(folder))}")
        with open(os.path.join(folder, "there.png")) as existing:
            check(existing.read() == "mine", "there.png was overwritten")

        # A PNG is not written to a terminal.
        master, slave = pty.openpty()
        try:
            code, _, err = unattended(program, "--screen=none", "--save", "-", stdout=slave)
        finally:
            os.close(slave)
            os.close(master)
        check(code == 2 and "standard output is a terminal" in err,
              f"--save - onto a terminal: exit code {code}, said {err!r}")


def case_write_failures(program):
    """A picture that cannot be written (a full disk, a file size limit): exit
    code 1 with the reason in one line, and no part of a file left."""
    with tempfile.TemporaryDirectory() as folder:
        for target, limits, reason in (
                ("x.png", ((resource.RLIMIT_FSIZE, 4096),), "File too large"),
                ("shots/", ((resource.RLIMIT_FSIZE, 4096),), "File too large")):
            # A file too large is a write that fails, as it is to PrtSc.
            os.makedirs(os.path.join(folder, "shots"), exist_ok=True)
            code, out, err = unattended(program, "--screen=none", "--save", target,
                                        cwd=folder, limits=limits)
            lines = err.splitlines()
            check(code == 1 and out == b"" and len(lines) == 1 and
                  lines[0].startswith("landform: picture not saved: cannot write ") and
                  lines[0].endswith(reason),
                  f"--save {target} under a size limit: exit code {code}, said {err!r}")
            check(not os.path.exists(os.path.join(folder, "x.png")) and
                  not os.listdir(os.path.join(folder, "shots")),
                  f"--save {target} left {os.listdir(folder)} {os.listdir(os.path.join(folder, 'shots'))}")
        with open("/dev/full", "wb") as full:
            code, _, err = unattended(program, "--screen=none", "--save", "-", stdout=full)
        check(code == 1 and err == "landform: picture not saved: cannot write to standard "
              "output: No space left on device\n", f"onto /dev/full: exit code {code}, said {err!r}")


def case_ended_while_writing(program):
    """SIGTERM while the picture is being written (each write from the
    second on held by strace for a while): the run ends by SIGTERM once the
    picture is whole, and leaves no part of one, into a file and into a
    directory."""
    with tempfile.TemporaryDirectory() as folder:
        code, _, err = unattended(program, "--screen=none", "--landscape", LANDSCAPE,
                                  "--save", "whole.png", cwd=folder)
        check(code == 0, f"the reference picture: {code} {err!r}")
        whole = saved(os.path.join(folder, "whole.png"))
        os.mkdir(os.path.join(folder, "shots"))
        for target in ("x.png", "shots/"):
            tracer = subprocess.Popen(
                ["strace", "-f", "-o", "/dev/null", "-e", "trace=write",
                 "-e", "inject=write:delay_enter=200000:when=2+", program, "--screen=none",
                 "--landscape", LANDSCAPE, "--save", target], cwd=folder,
                env=unattended_environment(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, start_new_session=True)
            try:
                def held():
                    """The program's PID once it is stopped before a write
                    into a file that has its first bytes."""
                    for pid in processes.children(tracer.pid):
                        info = processes.stat(pid)
                        files = [os.path.join(folder, target, name) for name in
                                 os.listdir(os.path.join(folder, target))] \
                            if target.endswith("/") else [os.path.join(folder, target)]
                        if info and info.state in "tT" and any(
                                os.path.exists(path) and os.path.getsize(path) > 0
                                for path in files):
                            return pid
                    return None
                pid = poll(held, 20, 0.002)
                check(pid, f"--save {target}: the program was never held in its writing")
                os.kill(pid, signal.SIGTERM)
                code, end = processes.end_of(tracer, 20)
                check(code == -signal.SIGTERM, f"--save {target}: ended with {code}, not SIGTERM")
                path = os.path.join(folder, target) if not target.endswith("/") else \
                    os.path.join(folder, target, os.listdir(os.path.join(folder, target))[0])
                with open(path, "rb") as png:
                    left = png.read()
                check(left == whole, f"--save {target}: {len(left)} bytes of the picture's "
                      f"{len(whole)} left")
            finally:
                processes.stop(tracer)


def case_help_is_one_screen(program):
    """--help fits an 80 x 24 terminal and describes every option its usage
    names."""
    code, out, err = unattended(program, "--help")
    text = out.decode()
    lines = text.splitlines()
    check(code == 0 and err == "", f"--help ended with {code}, said {err!r}")
    check(len(lines) <= 24 and all(len(line) <= 80 for line in lines),
          f"--help is {len(lines)} lines, the longest {max(map(len, lines))} columns")
    usage = text[:text.index("\n\n")]
    described = text[text.index("\n\n"):]
    for option in set(re.findall(r"--[a-z-]+", usage)):
        check(re.search(r"^  (--[a-z=|-]+[ ,]+)*" + re.escape(option), described, re.M),
              f"--help names {option} in its usage and does not describe it")


if __name__ == "__main__":
    raise SystemExit(main(cases_in(globals())))
