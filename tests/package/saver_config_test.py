#!/usr/bin/python3
"""The screensaver's module description (dist/landform.xml): valid against
the settings format it uses (xscreensaver-config.dtd), installed where
Debian's xscreensaver reads its modules' settings (the folder of the
xscreensaver-data package's own), and every command line its settings make
(each number at its lowest, default and highest, each check box on and off)
one the program takes.

Usage: saver_config_test.py PROGRAM SOURCE_DIR"""

import itertools
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

program, source = sys.argv[1], sys.argv[2]
config = os.path.join(source, "dist", "landform.xml")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


result = subprocess.run(["xmllint", "--noout", "--dtdvalid",
                         os.path.join(source, "tests", "package", "xscreensaver-config.dtd"),
                         config], capture_output=True, text=True, check=False)
check(result.returncode == 0, f"xmllint: {result.stderr.strip()}")

# Where dist/CMakeLists.txt installs it, and where xscreensaver-data keeps its own.
with open(os.path.join(source, "dist", "CMakeLists.txt"), encoding="utf-8") as cmake:
    check("install(FILES landform.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)"
          in cmake.read(), "dist/CMakeLists.txt installs landform.xml elsewhere")
listed = subprocess.run(["dpkg", "-L", "xscreensaver-data"], capture_output=True, text=True,
                        check=False).stdout.split()
check(any(os.path.dirname(path) == "/usr/share/xscreensaver/config" and path.endswith(".xml")
          for path in listed), "xscreensaver-data keeps no settings in /usr/share/xscreensaver/config")

root = ElementTree.parse(config).getroot()
check(root.tag == "screensaver" and root.get("name") == "landform",
      f"the module is {root.tag} {root.get('name')!r}")
always = [element.get("arg") for element in root.iter("command")]
check("--root" in always, f"the command line always has {always}, not --root")
choices = []
for element in root:
    if element.tag == "number":
        choices.append([element.get("arg").replace("%", element.get(value)).split()
                        for value in ("low", "default", "high")])
    elif element.tag == "boolean":
        choices.append([[], (element.get("arg-set") or element.get("arg-unset")).split()])
for chosen in itertools.product(*choices):
    # --help once the rest is read: exit code 0 when the rest is taken.
    command = [program, *always, *itertools.chain(*chosen), "--help"]
    ran = subprocess.run(command, capture_output=True, text=True, check=False,
                         env={key: value for key, value in os.environ.items()
                              if key != "XSCREENSAVER_WINDOW"})
    check(ran.returncode == 0, f"{' '.join(command[1:])}: {ran.returncode} {ran.stderr.strip()}")

for failure in failures:
    print(f"FAIL {failure}", file=sys.stderr)
print(f"saver_config_test: {'failed' if failures else 'ok'}")
sys.exit(1 if failures else 0)
