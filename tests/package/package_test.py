#!/usr/bin/python3
"""Makes the .deb with CPack, unpacks it into a clean folder and runs the
installed program from there: its version, a whole run in a terminal, and
one in a window, which finds its module and its icon where they are installed.

usage: package_test.py BUILD_DIR VERSION"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.tmux import Tmux  # noqa: E402
from e2e.xvfb import Xvfb  # noqa: E402

LIBRARIES = ("libsdl2", "libpng16")
RECOMMENDED = ("libchafa0",)  # loaded only for terminals with a pixel protocol
FILES = ("usr/bin/landform", "usr/share/man/man6/landform.6",
         "usr/share/applications/landform.desktop",
         "usr/share/icons/hicolor/128x128/apps/landform.png",
         "usr/lib/landform/landform-window.so")


def output(*command, **options):
    result = subprocess.run(command, capture_output=True, text=True, timeout=120, **options)
    check(result.returncode == 0,
          f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def make_package(build, work):
    output("cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B",
           os.path.join(work, "out"), cwd=work)
    found = glob.glob(os.path.join(work, "out", "landform_*.deb"))
    check(len(found) == 1, f"cpack made {found}")
    print(f"package: {os.path.basename(found[0])}")
    return found[0]


def check_contents(deb, root):
    depends = output("dpkg-deb", "-f", deb, "Depends").strip()
    print(f"depends: {depends}")
    for library in LIBRARIES:
        check(library in depends, f"the package does not depend on {library}")
    recommends = output("dpkg-deb", "-f", deb, "Recommends").strip()
    for library in RECOMMENDED:
        check(library in recommends, f"the package does not recommend {library}")
    output("dpkg", "-x", deb, root)
    for path in FILES:
        check(os.path.exists(os.path.join(root, path)), f"{path} is not in the package")
    if shutil.which("man"):
        output("man", "-l", os.path.join(root, FILES[1]))


def whole_run(program):
    """A whole run of the installed program in a real terminal, ended by a
    key once it waits for one: exit code 0 and the notice."""
    with Tmux("package", 120, 40) as tmux:
        tmux.start(f"{program} --fast; echo \"exit=$?\"; sleep 30",
                   env={"TERM": "xterm-256color"})
        shell = tmux.pane_pid()
        try:
            # The picture's half blocks (its status text goes once the shading covers it).
            wait_for(lambda: "\u2584" in tmux.screen(), 10, "the picture")
            run = wait_for(lambda: processes.children(shell) or None, 10, "the program")[0]
            tmux.watch(run, program)
            processes.wait_until_waiting(run, 10)
            tmux.keys("x")
            wait_for(lambda: re.search(r"^exit=", tmux.screen(), re.M), 10, "the run to end")
            screen = tmux.screen()
            check(re.search(r"^exit=0$", screen, re.M), "the run did not end with 0")
            check(re.search(r"^Landform:", screen, re.M), "no notice")
        except Failure as failure:
            raise Failure(f"{failure}; the screen:\n{tmux.screen()}") from None


def window_run(program):
    """A run of the installed program in a window under Xvfb: the window
    shows the installed icon, and a key ends the run with 0."""
    from Xlib import display  # pylint: disable=import-outside-toplevel
    with Xvfb() as xvfb:
        env = {**xvfb.environment(), "SDL_RENDER_DRIVER": "software"}
        run = subprocess.Popen([program, "--window", "--fast"], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
        try:
            def window():
                found = xvfb.tool("xdotool", "search", "--onlyvisible", "--pid", str(run.pid),
                                  check_result=False).stdout.split()
                return found[0] if found else None
            shown = wait_for(window, 15, "the window")
            connection = display.Display(xvfb.display)
            try:
                target = connection.create_resource_object("window", int(shown))
                icon = target.get_full_property(connection.intern_atom("_NET_WM_ICON"), 0)
            finally:
                connection.close()
            check(icon is not None and list(icon.value[:2]) == [128, 128],
                  "the window does not show the installed icon")
            processes.wait_until_waiting(run.pid, 10)
            xvfb.tool("xdotool", "windowfocus", "--sync", shown)
            xvfb.tool("xdotool", "key", "x")
            code = run.wait(timeout=10)
            check(code == 0, f"the window's run ended with {code}: {run.stderr.read()!r}")
        finally:
            processes.stop(run)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, expected = os.path.abspath(sys.argv[1]), f"landform {sys.argv[2]}"
    with tempfile.TemporaryDirectory(prefix="landform-package-") as work:
        try:
            deb = make_package(build, work)
            root = os.path.join(work, "root")
            check_contents(deb, root)
            program = os.path.join(root, "usr", "bin", "landform")
            version = output(program, "--version").strip()
            check(version == expected, f"--version said {version!r}")
            print(f"installed binary: {version}")
            whole_run(program)
            window_run(program)
        except Failure as failure:
            print(f"FAIL: {failure}", file=sys.stderr)
            return 1
    print("installed binary: a whole run in the terminal ended with 0 and the notice; "
          "the window found its module and icon")
    return 0


if __name__ == "__main__":
    sys.exit(main())
