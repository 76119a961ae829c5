"""What the screen benchmarks start from: the tests' end-to-end helpers
(tests/e2e) importable, and the program to measure, with how many times,
from the command line."""

import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests"))


def command_line(name, count=None):
    """(program, count): the program the first word names (build/landform
    by default), and the number the second gives (count by default); the
    benchmark named ends with a message where there is no program."""
    program = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else
                               os.path.join(ROOT, "build", "landform"))
    if not os.access(program, os.X_OK):
        sys.exit(f"{name}: no program at {program} (build it first)")
    return program, int(sys.argv[2]) if len(sys.argv) > 2 else count
