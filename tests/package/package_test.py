#!/usr/bin/python3
"""The Debian package as a user and a Debian reviewer meet it, in three steps
that share a work folder:

  make     CPack makes the .deb.
  lint     lintian finds no error and no warning in it (each tag it must
           pass over is overridden inside the package, with its reason), and
           the AppStream metainfo, desktop entry and icons in it validate.
  install  dpkg installs it into a clean root, with no maintainer script to
           run; the installed program prints its version, makes a whole run
           in a terminal and one in a window that finds its module and icon
           where they are installed; dpkg removes it and leaves nothing.
  debian   the Debian source package (debian/) in a fresh clone of the
           repository's HEAD: dpkg-buildpackage -us -uc -b builds it with
           Debian's own flags and runs its tests; the .deb holds what CPack's
           does, file for file (the programs' bytes aside, for the flags
           differ), with the same fields; lintian, pedantic, finds no error
           and no warning in the source or the binary package, and no
           hardening tag.

usage: package_test.py STEP BUILD_DIR WORK_DIR VERSION
       package_test.py debian SOURCE_DIR WORK_DIR VERSION"""

import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# pylint: disable=wrong-import-position
from e2e import processes  # noqa: E402
from e2e.checks import Failure, check, wait_for  # noqa: E402
from e2e.tmux import Tmux  # noqa: E402
from e2e.xvfb import Xvfb  # noqa: E402

LIBRARIES = ("libsdl2", "libpng16", "zlib1g")
PROGRAM = "usr/games/landform"
MAN_PAGE = "usr/share/man/man6/landform.6.gz"
DESKTOP_ENTRY = "usr/share/applications/landform.desktop"
SAVER_CONFIG = "usr/share/xscreensaver/config/landform.xml"
ICON_SIZES = (16, 32, 48, 64, 128, 256)
FILES = (PROGRAM, MAN_PAGE, DESKTOP_ENTRY, SAVER_CONFIG,
         "usr/lib/games/landform/landform-window.so",
         "usr/share/doc/landform/copyright", "usr/share/doc/landform/changelog.gz",
         *(f"usr/share/icons/hicolor/{size}x{size}/apps/landform.png" for size in ICON_SIZES))
METAINFO = "usr/share/metainfo/*.metainfo.xml"
# What a package with no maintainer scripts carries in its control archive.
CONTROL_FILES = {"control", "md5sums"}


def output(*command, text=True, **options):
    result = subprocess.run(command, capture_output=True, text=text, timeout=120, **options)
    check(result.returncode == 0,
          f"{' '.join(command)} failed ({result.returncode}): {result.stdout}{result.stderr}")
    return result.stdout


def make_package(build, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    output("cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B",
           os.path.join(work, "out"), cwd=work)
    deb = the_package(work)
    print(f"package: {os.path.basename(deb)}")
    for field in ("Section", "Priority", "Depends", "Recommends"):
        print(f"{field}: {output('dpkg-deb', '-f', deb, field).strip()}")


def the_package(work):
    found = glob.glob(os.path.join(work, "out", "landform_*.deb"))
    check(len(found) == 1, f"cpack made {found}")
    return found[0]


def lint(work):
    """lintian's verdict, with every tag it shows (information included), and
    the AppStream checks of the unpacked tree."""
    deb = the_package(work)
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", deb],
                            capture_output=True, text=True, timeout=300)
    print(result.stdout, end="")
    tags = re.findall(r"^([EW]): .*$", result.stdout, re.M)
    check(result.returncode == 0 and not tags,
          f"lintian failed ({result.returncode}): {result.stdout}{result.stderr}")
    root = os.path.join(work, "unpacked")
    shutil.rmtree(root, ignore_errors=True)
    output("dpkg-deb", "-x", deb, root)
    metainfo = glob.glob(os.path.join(root, METAINFO))
    check(len(metainfo) == 1, f"the package holds the metainfo files {metainfo}")
    for command in (["appstreamcli", "validate", "--no-net", metainfo[0]],
                    ["appstreamcli", "validate-tree", "--no-net", root]):
        print(output(*command), end="")


def check_fields(deb):
    check(output("dpkg-deb", "-f", deb, "Section").strip() == "games", "not in section games")
    depends = output("dpkg-deb", "-f", deb, "Depends").strip()
    for library in LIBRARIES:
        check(library in depends, f"the package does not depend on {library}")
    recommends = output("dpkg-deb", "-f", deb, "Recommends").strip()
    check(not recommends, f"the package recommends {recommends}: nothing is loaded beyond what it depends on")
    control = output("dpkg-deb", "--ctrl-tarfile", deb, text=False)
    names = subprocess.run(["tar", "-t"], input=control, capture_output=True,
                           timeout=60, check=True).stdout.decode().split()
    found = {os.path.basename(name) for name in names} - {""}
    check(found == CONTROL_FILES, f"the control archive holds {sorted(found)}")


def install(deb, root):
    """dpkg's own installation into a root that has nothing else, not even
    the libraries the package depends on (they are the host's)."""
    os.makedirs(os.path.join(root, "var", "lib", "dpkg", "updates"))
    os.makedirs(os.path.join(root, "var", "lib", "dpkg", "info"))
    open(os.path.join(root, "var", "lib", "dpkg", "status"), "w").close()
    output("dpkg", f"--root={root}", "--force-depends", "--install", deb)
    check(not os.path.exists(os.path.join(root, "usr", "bin", "landform")),
          "the program is in usr/bin: a build folder configured before the program went to "
          "games/ keeps CMAKE_INSTALL_BINDIR=bin (cmake --preset release --fresh)")
    for path in FILES:
        check(os.path.exists(os.path.join(root, path)), f"{path} is not in the package")
    for size in ICON_SIZES:
        with open(os.path.join(root, f"usr/share/icons/hicolor/{size}x{size}/apps/landform.png"),
                  "rb") as icon:
            header = icon.read(24)  # the signature, then IHDR's width and height
        shape = (int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big"))
        check(shape == (size, size), f"the {size}x{size} icon is {shape[0]} x {shape[1]}")
    with open(os.path.join(root, DESKTOP_ENTRY)) as entry:
        command = re.search(r"^Exec=(\S+)", entry.read(), re.M)
    check(command and os.path.join("usr", "games", command.group(1)) == PROGRAM,
          f"the desktop entry runs {command and command.group(1)}, not the installed program")
    if shutil.which("man"):
        output("man", "-l", os.path.join(root, MAN_PAGE))


def remove(root):
    output("dpkg", f"--root={root}", "--remove", "landform")
    left = [os.path.relpath(os.path.join(folder, name), root)
            for folder, _, names in os.walk(root) for name in names]
    left = [path for path in left if not path.startswith(os.path.join("var", "lib", "dpkg"))]
    check(not left, f"dpkg --remove left {left}")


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


def installed_runs(work, expected):
    deb = the_package(work)
    check_fields(deb)
    root = os.path.join(work, "root")
    shutil.rmtree(root, ignore_errors=True)
    install(deb, root)
    program = os.path.join(root, PROGRAM)
    version = output(program, "--version").strip()
    check(version == expected, f"--version said {version!r}")
    print(f"installed binary: {version}")
    whole_run(program)
    window_run(program)
    remove(root)
    print("installed binary: a whole run in the terminal ended with 0 and the notice; "
          "the window found its module and icon; dpkg removed it all")


# Fields that say the same in both packages (Installed-Size counts the
# programs' bytes, which the flags change).
FIELDS = ("Package", "Version", "Architecture", "Maintainer", "Depends", "Recommends",
          "Section", "Priority", "Homepage", "Description")


def contents(deb):
    """Every member's type, mode and link target, and a regular file's bytes
    unless it is an ELF object."""
    root = deb + ".unpacked"
    shutil.rmtree(root, ignore_errors=True)
    output("dpkg-deb", "-x", deb, root)
    found = {}
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            path = os.path.join(folder, name)
            member = os.path.relpath(path, root)
            mode = os.lstat(path).st_mode
            if os.path.islink(path):
                found[member] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                found[member] = ("folder", oct(mode))
            else:
                with open(path, "rb") as file:
                    data = file.read()
                found[member] = ("file", oct(mode), "ELF" if data[:4] == b"\x7fELF" else data)
    shutil.rmtree(root)
    return found


def debian_package(source, work):
    cpack = the_package(work)
    folder = os.path.join(work, "debian")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    clone = os.path.join(folder, "landform")
    output("git", "clone", "-q", "--no-hardlinks", source, clone)
    output("dpkg-source", "--build", "landform", cwd=folder)
    env = {**os.environ, "DEB_BUILD_OPTIONS": f"parallel={min(os.cpu_count() or 1, 4)}"}
    build = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=clone, env=env,
                           capture_output=True, text=True, timeout=3000)
    with open(os.path.join(folder, "build.log"), "w") as log:
        log.write(build.stdout + build.stderr)
    check(build.returncode == 0, f"dpkg-buildpackage failed ({build.returncode}); its output is "
          f"in {folder}/build.log:\n{build.stdout[-3000:]}{build.stderr[-2000:]}")
    tests = re.findall(r"^\d+% tests passed.*$", build.stdout, re.M)
    check(tests, "dpkg-buildpackage ran no test")
    print(f"dpkg-buildpackage: {tests[-1]}")
    debs = [path for path in glob.glob(os.path.join(folder, "landform_*.deb"))]
    check(len(debs) == 1, f"dpkg-buildpackage made {debs}")
    for field in FIELDS:
        ours, theirs = (output("dpkg-deb", "-f", deb, field).strip() for deb in (debs[0], cpack))
        check(ours == theirs, f"{field}: {ours!r} in the Debian package, {theirs!r} in CPack's")
    ours, theirs = contents(debs[0]), contents(cpack)
    for member in sorted(set(ours) | set(theirs)):
        check(ours.get(member) == theirs.get(member),
              f"{member} differs: {str(ours.get(member))[:200]} in the Debian package, "
              f"{str(theirs.get(member))[:200]} in CPack's")
    print(f"the Debian package holds CPack's {len(ours)} files and folders, with its fields")
    dsc = glob.glob(os.path.join(folder, "landform_*.dsc"))
    check(len(dsc) == 1, f"dpkg-source made {dsc}")
    result = subprocess.run(["lintian", "--pedantic", "--display-info", "--fail-on",
                             "error,warning", dsc[0], debs[0]],
                            capture_output=True, text=True, timeout=600)
    print(result.stdout, end="")
    tags = re.findall(r"^([EW]): .*$", result.stdout, re.M)
    hardening = re.findall(r"hardening-no-\S+", result.stdout)
    check(result.returncode == 0 and not tags and not hardening,
          f"lintian failed ({result.returncode}): {result.stdout}{result.stderr}")


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("make", "lint", "install", "debian"):
        sys.exit(__doc__)
    step, build, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    try:
        if step == "make":
            make_package(build, work)
        elif step == "lint":
            lint(work)
        elif step == "debian":
            debian_package(build, work)
        else:
            installed_runs(work, f"landform {sys.argv[4]}")
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
