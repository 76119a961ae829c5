"""The command line every end-to-end driver takes:

    DRIVER --list                        the names of its cases, one a line
    DRIVER --program PATH --case NAME    runs one case against the program

A driver's cases are its functions named case_NAME, in the order written;
CMake asks the driver for the list and adds one test for each."""

import argparse
import contextlib
import os
import signal
import sys
import time

from .checks import Failure


def cases_in(namespace):
    """The case_NAME functions of a driver's globals(), by NAME."""
    return {name[len("case_"):]: function for name, function in namespace.items()
            if name.startswith("case_") and callable(function)}


def main(cases, setup=None):
    """Runs the case the command line names: case(program), or, when the
    driver gives a setup, case(program, what setup(case name, program)
    yields, as a context manager). Exit code 0 when it passed, 1 when it
    failed."""
    parser = argparse.ArgumentParser(description=sys.modules["__main__"].__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the cases' names")
    parser.add_argument("--program", help="the program under test")
    parser.add_argument("--case", choices=list(cases), metavar="NAME", help="the case to run")
    arguments = parser.parse_args()
    if arguments.list:
        print("\n".join(cases))
        return 0
    if not arguments.program or not arguments.case:
        parser.error("--program and --case are needed, or --list")
    program, name = os.path.abspath(arguments.program), arguments.case

    # A test runner that gives up on a case sends SIGTERM: what it started
    # is stopped on the way out all the same.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    started = time.monotonic()
    try:
        with setup(name, program) if setup else contextlib.nullcontext() as resource:
            cases[name](program, *(() if setup is None else (resource,)))
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {name} ({time.monotonic() - started:.1f} s)")
    return 0
