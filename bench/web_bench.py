#!/usr/bin/python3
"""The web page's costs beside the native program's, in one run: the sizes
of what is served (plain and gzipped), and the time from start to the first
landscape pixel and to the finished landscape (the wait for a key), with
?fast and paced, in headless Chromium (from navigation) and in the native
window under Xvfb (from exec; the finish is the moment its CPU time stopped
growing before it slept in poll for good).

Usage: bench/web_bench.py PROGRAM [RUNS]   (after cmake --workflow --preset web)
"""
import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "window"))
# pylint: disable=wrong-import-position
import harness  # noqa: E402  (makes tests/e2e importable)
from browser import PAGE, Chromium, PageServer  # noqa: E402
from e2e import processes  # noqa: E402
from e2e.xvfb import Xvfb  # noqa: E402


def sizes():
    for name in ("landform.wasm", "landform.js", "index.html"):
        with open(os.path.join(PAGE, name), "rb") as served:
            data = served.read()
        print(f"{name:14} {len(data):7} bytes, {len(gzip.compress(data, 9)):6} gzipped")


def page_times(query):
    with PageServer(PAGE) as server, Chromium() as browser:
        page = browser.open(server.url + query)
        page.wait_for("document.documentElement.dataset.state === 'waiting'", timeout=120)
        return page.evaluate("[window.landformTimes.firstPixel, window.landformTimes.waiting]")


def native_finish(program, options):
    """Seconds from exec to the finished picture in the window."""
    with Xvfb() as xvfb, harness.Run(program, xvfb, *options) as run:
        last_cpu, last_change = None, time.monotonic()
        while True:
            cpu = processes.cpu_ns(run.pid)
            now = time.monotonic()
            if cpu != last_cpu:
                last_cpu, last_change = cpu, now
            elif now - last_change > 0.5 and "poll" in (processes.wait_channel(run.pid) or ""):
                run.stop()
                return last_change - run.started
            time.sleep(0.002)


def summary(values):
    return f"median {statistics.median(values):7.1f} ms (from {min(values):.1f} to {max(values):.1f})"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    sizes()
    for query, options in (("?fast", ("--fast",)), ("", ())):
        times = [page_times(query) for _ in range(runs if query else 1)]
        native = [native_finish(program, options) * 1000 for _ in range(runs if query else 1)]
        label = query or "paced"
        print(f"page {label:6} first pixel  {summary([t[0] for t in times])}")
        print(f"page {label:6} finished     {summary([t[1] for t in times])}")
        print(f"native {label:4} finished     {summary(native)}")


if __name__ == "__main__":
    main()
