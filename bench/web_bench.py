#!/usr/bin/python3
"""The web page's costs beside the native program's, in one run: the sizes
of what is served (plain and gzipped), and the time from start to the first
landscape pixel and to the finished landscape (the wait for a key), with
?fast and paced, in headless Chromium (from navigation) and in the native
window under Xvfb (from exec; the finish is the moment its CPU time stopped
growing before it slept in poll for good).

Then the engine alone, the web build's digest under node beside the
native one over the same seeds, in pairs; and a second ?fast run in the same
tab (New landscape, from the click to the wait), of this page and, with
--against DIRECTORY, of another build of the page beside it.

Usage: bench/web_bench.py PROGRAM [RUNS] [--against DIRECTORY]
       (after cmake --workflow --preset web; PROGRAM is the native landform,
       build/release/app/landform)

Another build of the page, of commit C, for --against DIR/build/web/page:
    mkdir -p DIR && git archive C | tar -x -C DIR && (cd DIR && cmake --workflow --preset web)
"""
import subprocess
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


DIGESTS = os.path.join(HERE, "..", "build")
DIGEST = os.path.join("tests", "digest", "landform_engine_digest")


def engine_times(seeds=300):
    """Seconds of the native and the web digest of the same seeds."""
    native = [os.path.join(DIGESTS, "release", DIGEST), "4321", str(seeds)]
    web = ["node", "--no-experimental-fetch", os.path.join(DIGESTS, "web", DIGEST + ".js"), "4321",
           str(seeds)]
    times = []
    for command in (native, web):
        started = time.monotonic()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        times.append(time.monotonic() - started)
    return times


def second_fast_run(directory, again=5):
    """Milliseconds from New landscape to the wait, in a tab that has run once:
    the median of `again` runs one after another."""
    with PageServer(directory) as server, Chromium() as browser:
        page = browser.open(server.url + "?fast")
        page.wait_for("document.documentElement.dataset.state === 'waiting'", timeout=120)
        return statistics.median(page.evaluate("""new Promise((resolve) => {
            const started = performance.now();
            window.landformTimes.waiting = null;
            document.getElementById('new').click();
            (function look() {
              if (window.landformTimes.waiting !== null) resolve(window.landformTimes.waiting - started);
              else setTimeout(look, 0);
            })();
        })""") for _ in range(again))


def summary(values):
    return f"median {statistics.median(values):7.1f} ms (from {min(values):.1f} to {max(values):.1f})"


def main():
    arguments = sys.argv[1:]
    against = None
    if "--against" in arguments:
        at = arguments.index("--against")
        if at + 1 >= len(arguments):
            sys.exit(__doc__)
        against = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    if len(arguments) not in (1, 2):
        sys.exit(__doc__)
    program = os.path.abspath(arguments[0])
    runs = int(arguments[1]) if len(arguments) == 2 else 5
    sizes()
    for query, options in (("?fast", ("--fast",)), ("", ())):
        times = [page_times(query) for _ in range(runs if query else 1)]
        native = [native_finish(program, options) * 1000 for _ in range(runs if query else 1)]
        label = query or "paced"
        print(f"page {label:6} first pixel  {summary([t[0] for t in times])}")
        print(f"page {label:6} finished     {summary([t[1] for t in times])}")
        print(f"native {label:4} finished     {summary(native)}")
    engine = [engine_times() for _ in range(runs)]
    native = statistics.median(t[0] for t in engine) * 1000
    web = statistics.median(t[1] for t in engine) * 1000
    print(f"engine, 300 seeds: native {native:.0f} ms, web (node) {web:.0f} ms: {web / native:.2f} x")
    pages = [(PAGE, "this page")] + ([(against, "against")] if against else [])
    seconds = {label: [] for _, label in pages}
    for _ in range(runs):
        for directory, label in pages:
            seconds[label].append(second_fast_run(directory))
    for _, label in pages:
        print(f"second ?fast run in a tab, {label:9}  {summary(seconds[label])}")
    if against:
        ratio = statistics.median(seconds["this page"]) / statistics.median(seconds["against"])
        print(f"second ?fast run: this page / against = {ratio:.2f}")


if __name__ == "__main__":
    main()
