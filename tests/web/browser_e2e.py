#!/usr/bin/python3
"""End-to-end tests of the web page (build/web/page) in headless Chromium,
beside the native scripted run of the same clock: the picture at the wait, a
key cut short mid-growth, Ctrl-Break, the notice, the saved PNG, resizing,
a new landscape offline, full screen, the landscape's name in the address,
a slideshow, and pages that do not run.

A case is a function case_NAME(reference) below, where reference is the
native landform_scripted_picture; CMake makes a test of each."""

import gzip
import json
import os
import struct
import subprocess
import tempfile
import time
import urllib.request
import zlib

from browser import PAGE, Chromium, Firefox, PageServer

from e2e.checks import check, wait_for
from e2e.crisp import scaled_evenly
from e2e.driver import cases_in, main

# The browser a case runs in: Chromium, or Firefox for the firefox_ cases.
Browser = Chromium  # pylint: disable=invalid-name

# 12:34:56.78 UTC, on a day of no importance: the scripted screen's own clock.
CLOCK = (12, 34, 56, 78)
CLOCK_MS = 1767270896780
STATE = "document.documentElement.dataset.state"
WIDTH, HEIGHT = 320, 200
# The status line's cells, which a run cut short and its reference write differently.
STATUS = (64, 184, 64 + 23 * 8, 192)


def expand(value):
    return (value * 255 + 31) // 63


class Reference:
    """What the native scripted run left: picture indices, DAC, console text."""

    def __init__(self, program, end, clock=CLOCK):
        with tempfile.TemporaryDirectory() as directory:
            result = subprocess.run([program, directory, *map(str, clock), end],
                                    capture_output=True, text=True, timeout=60)
            check(result.returncode == 0, f"{program} failed: {result.stderr}")
            self.code = int(result.stdout)
            with open(os.path.join(directory, "video"), "rb") as data:
                self.video = data.read()
            with open(os.path.join(directory, "dac"), "rb") as data:
                self.dac = data.read()
            with open(os.path.join(directory, "console"), "rb") as data:
                self.console = data.read().decode("latin-1")
        self.palette = [tuple(expand(v) for v in self.dac[i * 3:i * 3 + 3]) for i in range(256)]

    def rgb(self, x, y):
        return self.palette[self.video[y * WIDTH + x]]

    def notice(self):
        """The text written after the picture: what the page's text screen shows."""
        return self.console[self.console.rindex("... ") + 4:].replace("\r", "")


class Canvas:
    """The page's canvas read back: where the 4:3 picture lies, and the
    colour at the centre of each picture pixel."""

    def __init__(self, page, shown=False):
        self.width, self.height, self.rgba = page.shown_canvas() if shown else page.canvas_rgba()
        picture_width = min(self.width, round(self.height * 4 / 3))
        picture_height = min(self.height, round(self.width * 3 / 4))
        self.left = (self.width - picture_width) // 2
        self.top = (self.height - picture_height) // 2
        self.picture_width, self.picture_height = picture_width, picture_height

    def at(self, x, y):
        offset = (y * self.width + x) * 4
        return tuple(self.rgba[offset:offset + 3])

    def centre(self, x, y):
        """The colour at the middle of picture pixel (x, y)."""
        return self.at(self.left + int((x + 0.5) * self.picture_width / WIDTH),
                       self.top + int((y + 0.5) * self.picture_height / HEIGHT))


def differences(canvas, reference, skip=None, allow_black=False):
    """The picture pixels whose centre is not the reference's colour."""
    wrong = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if skip and skip[0] <= x < skip[2] and skip[1] <= y < skip[3]:
                continue
            seen = canvas.centre(x, y)
            if seen != reference.rgb(x, y) and not (allow_black and seen == (0, 0, 0)):
                wrong.append((x, y, seen, reference.rgb(x, y)))
    return wrong


def waiting(page, what="the wait for a key"):
    """Until the run waits for a key; a run that fails or ends instead fails at once."""
    page.wait_for(f"['waiting', 'ended', 'failed', 'refused', 'unsupported'].includes({STATE})",
                  what=what)
    said = page.evaluate("document.getElementById('message').textContent")
    check(page.state() == "waiting", f"instead of {what}: {page.state()}, {said!r}")


def ended(page):
    page.wait_for(f"{STATE} === 'ended'", what="the run's end")
    return int(page.evaluate("document.documentElement.dataset.exitCode"))


def text_screen(page):
    return page.evaluate("document.getElementById('text').hidden ? null : "
                         "document.getElementById('text').textContent")


def first_pixel(page):
    page.wait_for("window.landformTimes && window.landformTimes.firstPixel !== null",
                  what="the first pixel of the landscape")


def case_picture_at_the_wait(reference):
    """The finished picture is the native one, pixel for pixel; a key at the
    wait ends the run with exit code 0 and the notice as text."""
    native = Reference(reference, "wait")
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
        waiting(page)
        wrong = differences(Canvas(page), native)
        check(not wrong, f"{len(wrong)} picture pixels differ from the native run, first {wrong[:3]}")
        page.key("KeyQ", "q", text="q")
        check(ended(page) == native.code == 0, "the run did not end with exit code 0")
        check(text_screen(page) == native.notice(),
              f"the page shows {text_screen(page)!r}, the native run wrote {native.notice()!r}")
        check(page.evaluate("document.getElementById('result').textContent") == "Exit code 0",
              "the run's result is not shown")


def case_key_cuts_the_growth_short(reference):
    """A key while the landscape grows ends the run at once: no wait, no
    second key, the notice; the picture is the native growth as far as it went."""
    grown = Reference(reference, "generated")
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url, clock_ms=CLOCK_MS)
        first_pixel(page)
        page.key("KeyA", "a", text="a")
        check(ended(page) == 0, "the run cut short did not end with exit code 0")
        check(page.evaluate("window.landformTimes.waiting") is None, "the run waited for a key")
        check(text_screen(page) == grown.notice(), f"no notice but {text_screen(page)!r}")
        canvas = Canvas(page)
        wrong = differences(canvas, grown, skip=STATUS, allow_black=True)
        check(not wrong, f"{len(wrong)} pixels are not the native growth, first {wrong[:3]}")
        black = sum(canvas.centre(x, y) == (0, 0, 0) for y in range(HEIGHT) for x in range(WIDTH))
        check(black > 1000, f"only {black} pixels are still black: the growth was not cut short")


def case_ctrl_break(reference):
    """Ctrl+Pause, Ctrl+ScrollLock and Ctrl+C each break off the run with ^C
    on the picture and exit code 255, no notice; each next run comes from
    "New landscape" without a reload."""
    broken = Reference(reference, "break")
    with PageServer(PAGE) as server, Chromium() as browser:
        page = browser.open(server.url, clock_ms=CLOCK_MS)
        page.evaluate("window.notReloaded = true")
        for code, key in (("Pause", "Pause"), ("ScrollLock", "ScrollLock"), ("KeyC", "c")):
            first_pixel(page)
            page.key(code, key, modifiers=2)
            check(ended(page) == 255, f"Ctrl+{key} did not end the run with 255")
            check(text_screen(page) is None, f"Ctrl+{key}: a text screen after Ctrl-Break")
            check("Ctrl-Break" in page.evaluate("document.getElementById('result').textContent"),
                  f"Ctrl+{key}: the result does not say Ctrl-Break")
            canvas = Canvas(page)
            # ^C stands in the two cells after the first message, as the native
            # run draws it; its glyphs replace whatever was drawn there.
            mark = [(x, y) for y in range(184, 192) for x in range(248, 264)
                    if canvas.centre(x, y) != broken.rgb(x, y)]
            check(not mark, f"Ctrl+{key}: the ^C differs from the native one at {mark[:5]}")
            page.evaluate("window.landformTimes.firstPixel = null;"
                          "document.getElementById('new').click()")
        check(page.evaluate("window.notReloaded === true"), "the page was reloaded")


def case_ctrl_break_at_the_wait(reference):
    """Ctrl+Pause at the wait for a key breaks off the run as during the
    growth: ^C, exit code 255, no notice."""
    del reference
    with PageServer(PAGE) as server, Chromium() as browser:
        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
        waiting(page)
        page.key("Pause", "Pause", modifiers=2)
        check(ended(page) == 255, "Ctrl+Pause at the wait did not end the run with 255")
        check(text_screen(page) is None, "a text screen after Ctrl-Break at the wait")


def case_saved_png(reference):
    """"Save picture" gives the window's PNG: 1600 x 1200, paletted with the
    DAC's colours, each pixel 5 x 6, the landscape's name in its text and
    its file name."""
    native = Reference(reference, "wait")
    with tempfile.TemporaryDirectory() as downloads, PageServer(PAGE) as server, \
            Chromium() as browser:
        browser.allow_downloads(downloads)
        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
        waiting(page)
        # The name's date is the day it was saved, by the machine's clock
        # (only the run's Date.now is fixed).
        days = {time.strftime("%Y%m%d")}
        page.evaluate("document.getElementById('save').click()")
        name = wait_for(lambda: next((n for n in os.listdir(downloads) if n.endswith(".png")),
                                     None), 60, "the saved PNG")
        days.add(time.strftime("%Y%m%d"))
        check(name.startswith("landform-12-34-56-78-") and
              len(name) == len("landform-12-34-56-78-20260101-123456.png") and
              name[len("landform-12-34-56-78-"):][:8] in days,
              f"the picture is named {name}, saved on {sorted(days)}")
        check(page.evaluate("document.title") == "Landform 12:34:56.78",
              f"the page's title is {page.evaluate('document.title')!r}")
        path = os.path.join(downloads, name)
        data = wait_for(lambda: whole_png(path), 60, "the PNG written whole")
        check(waiting_still(page), "saving the picture counted as a key")
    check_png(data, native)
    # What the window's PrtSc writes: the same rows deflated at zlib's
    # default level, as libpng does.
    window = 8 + 25 + 12 + 768 + 12 + len(b"Landscape\x0012:34:56.78") + 12 + \
        len(zlib.compress(png_rows(native), 6)) + 12
    check(len(data) <= 1.5 * window,
          f"the PNG is {len(data)} bytes, the window's {window}: more than 1.5 times")


def whole_png(path):
    """The file's bytes once it ends in IEND, else None."""
    with open(path, "rb") as png:
        data = png.read()
    return data if data.endswith(b"IEND\xaeB`\x82") else None


def png_rows(native):
    """The picture's PNG rows: filter 0, each pixel 5 wide and 6 high."""
    rows = []
    for y in range(HEIGHT):
        source = native.video[y * WIDTH:(y + 1) * WIDTH]
        rows += [b"\x00" + bytes(v for v in source for _ in range(5))] * 6
    return b"".join(rows)


def waiting_still(page):
    """After something that is no key: the run, which a new size wakes to draw
    it at once, back in its wait for a key, not gone on to its end. A key
    would have woken it at once and never let it wait again. The state is
    read once: a resize may wake the run again between two readings."""
    state = page.wait_for_value(f"{STATE} !== 'running' && {STATE}", what="the run back in its wait")
    return state == "waiting"


def check_png(data, native):
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG")
    chunks, position = {}, 8
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        crc = struct.unpack(">I", data[position + 8 + length:position + 12 + length])[0]
        check(zlib.crc32(kind + body) == crc, f"bad CRC in {kind!r}")
        chunks[kind] = chunks.get(kind, b"") + body
        position += 12 + length
    check(struct.unpack(">IIBBBBB", chunks[b"IHDR"]) == (1600, 1200, 8, 3, 0, 0, 0),
          f"header {struct.unpack('>IIBBBBB', chunks[b'IHDR'])}")
    check(chunks[b"PLTE"] == bytes(expand(v) for v in native.dac), "the palette is not the DAC's")
    check(chunks.get(b"tEXt") == b"Landscape\x0012:34:56.78", f"the text is {chunks.get(b'tEXt')!r}")
    kinds = [data[p + 4:p + 8] for p in chunk_starts(data)]
    check(kinds.index(b"tEXt") < kinds.index(b"IDAT"), "the name comes after the image data")
    raw = zlib.decompress(chunks[b"IDAT"])
    check(len(raw) == 1200 * 1601, f"{len(raw)} bytes of image data")
    expected = png_rows(native)
    for y in range(1200):
        check(raw[y * 1601:(y + 1) * 1601] == expected[y * 1601:(y + 1) * 1601],
              f"row {y} of the PNG is not the picture's")


def chunk_starts(data):
    position = 8
    while position < len(data):
        yield position
        position += 12 + struct.unpack(">I", data[position:position + 4])[0]


def case_resizing(reference):
    """At every size, also while the run waits, the picture is the largest
    4:3 box that fits, crisp and even (check_crisp), the centre of each
    pixel its own colour from twice its size on: as shown, in device
    pixels."""
    native = Reference(reference, "wait")
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
        waiting(page)
        for width, height, ratio in ((1000, 800, 1), (700, 1100, 1), (1920, 1080, 1),
                                     (333, 290, 1), (640, 500, 2)):
            page.resize(width, height, ratio)
            # Drawn at the new size: what the page shows, read from a screenshot.
            drawn_at(page, width, height)
            canvas = Canvas(page, shown=True)
            check(canvas.width == width * ratio,
                  f"{width} x {height} at {ratio} pixels a point: the canvas shows {canvas.width} wide")
            box = bounding_box(canvas)
            check(box == (canvas.left, canvas.top, canvas.left + canvas.picture_width,
                          canvas.top + canvas.picture_height),
                  f"{width} x {height}: the picture fills {box}, not the 4:3 box "
                  f"{canvas.picture_width} x {canvas.picture_height} at {canvas.left}, {canvas.top}")
            # Below twice its size a picture pixel is all edge: its centre is blended too.
            if canvas.picture_width >= 2 * WIDTH:
                wrong = differences(canvas, native)
                check(not wrong,
                      f"{width} x {height}: {len(wrong)} pixel centres are wrong, {wrong[:3]}")
            check_crisp(canvas, native, width, height)
        check(waiting_still(page), "resizing counted as a key")


# The canvas drawn for the page's present size and ratio, its box in whole
# device pixels.
DRAWN_NOW = """(() => {
  const stage = document.getElementById('stage'), canvas = document.getElementById('screen');
  const box = canvas.getBoundingClientRect();
  return document.documentElement.dataset.drawn ===
      `${stage.clientWidth}x${stage.clientHeight}@${devicePixelRatio}` &&
    Math.abs(box.width * devicePixelRatio - canvas.width) < 0.01 &&
    Math.abs(box.height * devicePixelRatio - canvas.height) < 0.01;
})()"""


def drawn_at(page, width, height, ratio=None):
    size = f"innerWidth === {width} && innerHeight === {height}"
    if ratio is not None:
        size += f" && devicePixelRatio === {ratio}"
    page.wait_for(f"{size} && {DRAWN_NOW}", what=f"the picture drawn at {width} x {height}")


def case_crisp_at_every_ratio(reference):
    """At every device pixel ratio, and after a change of ratio alone, the
    canvas has a pixel for each device pixel of its box: the page as shown
    is the canvas as drawn, pixel for pixel (none resampled by the browser),
    every row and column of the picture as thick as its neighbours."""
    native = Reference(reference, "wait")
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
        waiting(page)
        for width, height, ratio in ((1000, 800, 1), (1366, 768, 1.25), (1280, 800, 1.5),
                                     (360, 640, 2), (412, 915, 2.625), (1000, 700, 2.75),
                                     (1000, 700, 3), (1000, 700, 1.5), (640, 500, 2)):
            page.resize(width, height, ratio)
            drawn_at(page, width, height, ratio)
            shown = page.shown_canvas()
            drawn = page.canvas_rgba()
            check(shown[:2] == drawn[:2], f"{width} x {height} at {ratio}: the canvas is "
                  f"{drawn[0]} x {drawn[1]}, shown in {shown[0]} x {shown[1]} device pixels")
            resampled = sum(shown[2][i:i + 3] != drawn[2][i:i + 3] for i in range(0, len(drawn[2]), 4))
            check(resampled == 0, f"{width} x {height} at {ratio}: {resampled} pixels resampled "
                  f"of {drawn[0] * drawn[1]}")
            canvas = Canvas(page, shown=True)
            if canvas.picture_width >= 2 * WIDTH:
                wrong = differences(canvas, native)
                check(not wrong, f"{width} x {height} at {ratio}: {len(wrong)} pixel centres wrong")
            check_crisp(canvas, native, width, height)
        check(waiting_still(page), "a new size counted as a key")


def bounding_box(canvas):
    """The rectangle of the canvas that is not black bars (the picture's
    corners are not black here)."""
    rows = [y for y in range(canvas.height) if canvas.at(canvas.width // 2, y) != (0, 0, 0)]
    columns = [x for x in range(canvas.width) if canvas.at(x, canvas.height // 2) != (0, 0, 0)]
    return (min(columns), min(rows), max(columns) + 1, max(rows) + 1)


def check_crisp(canvas, native, width, height):
    """The picture on the canvas is the native run's, scaled crisply and
    evenly (e2e.crisp), wherever it is shown at its own size or larger:
    smaller, its pixels merge, and only its box tells."""
    if canvas.picture_width < WIDTH or canvas.picture_height < HEIGHT:
        return
    rgb = bytearray(len(canvas.rgba) // 4 * 3)
    for k in range(3):
        rgb[k::3] = canvas.rgba[k::4]
    rows = [bytes(rgb[y * canvas.width * 3:(y + 1) * canvas.width * 3])
            for y in range(canvas.height)]
    saved = [bytes(c for x in range(WIDTH) for c in native.rgb(x, y)) for y in range(HEIGHT)]
    problem = scaled_evenly(rows, canvas.left, canvas.top, canvas.picture_width,
                            canvas.picture_height, saved)
    check(problem is None, f"{width} x {height}: {problem}")


def case_new_landscape_offline(reference):
    """Once loaded the page needs no network: with the server gone, "New
    landscape" starts another run, which a tap on the picture ends."""
    native = Reference(reference, "wait")
    with Browser() as browser:
        with PageServer(PAGE) as server:
            page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
            waiting(page)
        page.evaluate("window.landformTimes.waiting = null; document.getElementById('new').click()")
        page.wait_for("window.landformTimes.waiting !== null", what="the new run to start and wait")
        waiting(page, "the new run's wait, with the server gone")
        wrong = differences(Canvas(page), native)
        check(not wrong, f"the new run's picture differs in {len(wrong)} pixels")
        page.click(300, 300)
        check(ended(page) == 0, "a tap on the picture did not end the wait")


# Counts the page's turns during a run (its draws, or its yields when fast)
# and at turn AT (0: while the module loads) does ACTION in a task of its
# own, as a click or a typed address would come; then tells the old run's
# draws (into the old instance's memory) from the new run's, and whether the
# page ever failed. A run that reaches its wait first is left there.
ABANDON_HOOK = """(() => {
  const t = window.landformTest = { turns: 0, acted: false, oldDraws: 0, newDraws: 0,
                                    failed: false, memory: null, oldMemory: null };
  let scheduled = false;
  const soon = () => { if (!scheduled) { scheduled = true; setTimeout(act, 0); } };
  const act = () => {
    t.acted = true;
    t.oldMemory = t.memory;
    new MutationObserver(() => {
      if (document.documentElement.dataset.state === 'failed') t.failed = true;
    }).observe(document.documentElement, { attributes: true });
    ACTION;
  };
  const turn = (kind) => {
    if (kind === 'COUNT' && !t.acted && ++t.turns === AT) soon();
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    t.memory = image.data.buffer;
    if (t.acted) {
      if (image.data.buffer === t.oldMemory) ++t.oldDraws; else ++t.newDraws;
    }
    turn('draws');
    return put.call(this, image, ...rest);
  };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...rest) { turn('yields'); return post.apply(this, rest); };
  document.addEventListener('DOMContentLoaded', () => {
    if (AT === 0) soon();
    // A run with fewer turns than the one counted (a fast run's frames
    // follow the clock) is left at its wait.
    new MutationObserver(() => {
      if (AT >= 0 && document.documentElement.dataset.state === 'waiting') soon();
    }).observe(document.documentElement, { attributes: true });
  });
})();"""
NAME_TYPED = (1, 2, 3, 4)  # a landscape other than the clock's


def abandon_at_moments(reference, query, count, chosen=("new", "name")):
    """New landscape, or a name typed into the address, at ten moments of the
    growth (the page's turns, spread from the module's loading to the wait):
    the page never shows a failure, the old run draws nothing more, the new
    one grows its landscape, fast to the native picture."""
    clocks = {"new": CLOCK, "name": NAME_TYPED}
    natives = {action: Reference(reference, "wait", clocks[action]) for action in chosen}
    actions = {"new": "document.getElementById('new').click()",
               "name": "location.hash = '#01:02:03.04'"}
    with PageServer(PAGE) as server, Browser() as browser:
        counter = ABANDON_HOOK.replace("AT", "-1").replace("ACTION", "0").replace("COUNT", count)
        page = browser.open(server.url + query, clock_ms=CLOCK_MS, script=counter)
        waiting(page)
        turns = page.evaluate("window.landformTest.turns")
        page.close()
        check(turns >= 5, f"only {turns} turns of the page in a whole run")
        moments = sorted({round(k * (turns - 1) / 9) for k in range(10)})
        for at in moments:
            for action, native in natives.items():
                hook = ABANDON_HOOK.replace("AT", str(at)).replace("ACTION", actions[action])
                page = browser.open(server.url + query, clock_ms=CLOCK_MS,
                                    script=hook.replace("COUNT", count))
                what = f"{action} at turn {at} of {turns}"
                if query == "?fast":
                    page.wait_for(f"window.landformTest.newDraws > 0 && {STATE} === 'waiting'",
                                  what=f"{what}: the new run's wait")
                else:
                    page.wait_for("window.landformTest.newDraws >= 3", what=f"{what}: the new run's growth")
                seen = page.evaluate("[window.landformTest.failed, window.landformTest.oldDraws, "
                                     f"{STATE}, document.getElementById('message').hidden, "
                                     "document.getElementById('message').textContent]")
                check(not seen[0] and seen[2] in ("running", "waiting") and seen[3],
                      f"{what}: the page showed {seen[2]}, {seen[4]!r}")
                check(seen[1] == 0, f"{what}: the old run drew {seen[1]} times more")
                if query == "?fast":
                    wrong = differences(Canvas(page), native)
                    check(not wrong, f"{what}: {len(wrong)} pixels differ from the native run")
                page.close()


def case_abandoned_paced_for_new(reference):
    """A paced run left for a new landscape at ten moments (abandon_at_moments)."""
    abandon_at_moments(reference, "", "draws", ("new",))


def case_abandoned_paced_for_a_name(reference):
    """A paced run left for a name typed into the address at ten moments."""
    abandon_at_moments(reference, "", "draws", ("name",))


def case_abandoned_fast(reference):
    """A fast run left for another at its moments: it gives the page a turn
    at each of its few frames (abandon_at_moments)."""
    abandon_at_moments(reference, "?fast", "yields")


# Counts, for each instance of the module, the calls its code makes out to
# the page script, and those through the exception trampolines (invoke_*).
CALLS_HOOK = """(() => {
  const counts = window.landformCalls = [];
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function (module, imports) {
    const count = { all: 0, trampolines: 0 };
    counts.push(count);
    const counted = {};
    for (const [space, entries] of Object.entries(imports)) {
      counted[space] = {};
      for (const [name, entry] of Object.entries(entries)) {
        const trampoline = typeof entry === 'function' && entry.name.startsWith('invoke_');
        counted[space][name] = typeof entry !== 'function' ? entry : function (...rest) {
          ++count.all;
          if (trampoline) ++count.trampolines;
          return entry.apply(this, rest);
        };
      }
    }
    return instantiate.call(this, module, counted);
  };
})();"""


def case_fast_run_stays_in_the_engine(reference):
    """A fast run, the page's and a new landscape's, calls out to the page
    script some hundreds of times (its clock, its frames, the page's calls),
    a handful of them through the exception trampolines: the engine's own
    calls go straight (inlined under the slideshow's catch, each column's
    shading went through one) and the clock is read now and then (read
    every 16 key checks through a trampoline, 16,000 calls a run)."""
    del reference
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS, script=CALLS_HOOK)
        waiting(page)
        page.evaluate("document.getElementById('new').click()")
        page.wait_for(f"window.landformCalls.length === 2 && {STATE} === 'waiting'",
                      what="the new landscape's wait")
        for run, count in enumerate(page.evaluate("window.landformCalls")):
            check(count["trampolines"] <= 40 and count["all"] <= 4000,
                  f"run {run + 1} called out {count['all']} times, "
                  f"{count['trampolines']} through trampolines")


# The browser's own keys: (code, key, Ctrl, Shift, Alt, Meta).
BROWSER_KEYS = [("Tab", "Tab", 0, 0, 0, 0), ("Tab", "Tab", 0, 1, 0, 0),
                *((code, key, 1, 0, 0, 0) for code, key in (
                    ("KeyL", "l"), ("KeyR", "r"), ("KeyT", "t"), ("KeyW", "w"), ("KeyF", "f"),
                    ("KeyD", "d"), ("Equal", "="), ("Minus", "-"), ("Digit0", "0"),
                    ("NumpadAdd", "+"), ("NumpadSubtract", "-"))),
                ("KeyR", "r", 0, 0, 0, 1), ("KeyL", "l", 0, 0, 0, 1), ("Equal", "=", 1, 1, 0, 0),
                ("ArrowLeft", "ArrowLeft", 0, 0, 1, 0), ("ArrowRight", "ArrowRight", 0, 0, 1, 0),
                ("F5", "F5", 0, 0, 0, 0), ("F11", "F11", 0, 0, 0, 0), ("F12", "F12", 0, 0, 0, 0)]


def case_browser_keys_stay_the_browsers(reference):
    """The browser's own keys (Tab, Ctrl with L R T W F D + - 0, Cmd, Alt with
    arrows, F5, F11, F12) are neither taken nor kept from the browser; Tab
    moves the focus to the buttons, and a key aimed at a button is the
    button's; keys on the picture, Alt and Ctrl ones too, are the run's."""
    del reference
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
        waiting(page)
        # Pressed on the picture as the browser hands them to the page; none
        # of them may reach the browser's own action here (a reload, a tab).
        taken = page.evaluate("""((keys) => keys.filter(([code, key, ctrl, shift, alt, meta]) => {
            const event = new KeyboardEvent('keydown', { code, key, ctrlKey: !!ctrl, shiftKey: !!shift,
                altKey: !!alt, metaKey: !!meta, bubbles: true, cancelable: true });
            document.getElementById('screen').dispatchEvent(event);
            return event.defaultPrevented;
        }).map(([code, key, ctrl, shift, alt, meta]) => `${ctrl ? 'Ctrl+' : ''}${shift ? 'Shift+' : ''}` +
                                                       `${alt ? 'Alt+' : ''}${meta ? 'Cmd+' : ''}${code}`))""" +
                              f"({json.dumps(BROWSER_KEYS)})")
        check(not taken, f"the page kept from the browser: {taken}")
        check(page.state() == "waiting", f"a browser key reached the run: {page.state()}")
        # Real keys: Tab leaves the picture for the first button, Shift+Tab
        # comes back; Enter and Space on a button are the button's.
        page.key("Tab", "Tab", virtual=9)
        check(page.evaluate("document.activeElement.id") == "new",
              f"Tab went to {page.evaluate('document.activeElement.id')!r}")
        page.key("Tab", "Tab", modifiers=8, virtual=9)
        check(page.evaluate("document.activeElement.id") == "screen", "Shift+Tab did not come back")
        page.evaluate("document.getElementById('share').focus();"
                      "Object.defineProperty(navigator, 'share', { value: undefined });"
                      "navigator.clipboard.writeText = () => Promise.resolve()")
        page.key("Enter", "Enter", text="\r", virtual=13)
        page.key("Space", " ", text=" ", virtual=32)
        if Browser is Chromium:  # Firefox's WebDriver keys reach a button but do not press it
            page.wait_for("document.getElementById('result').textContent === 'Address copied'",
                          what="Share by Enter on its button")
        check(page.state() == "waiting", f"a key on a button reached the run: {page.state()}")
        page.evaluate("document.getElementById('screen').focus()")
        page.key("KeyT", "t", modifiers=1, virtual=84)  # Alt+T: a PC key
        check(ended(page) == 0, "Alt+T on the picture did not end the wait")


def case_parameters_not_ours(reference):
    """Parameters a link picks up on its way (utm_*, fbclid, anything not
    like ours) are left alone: the run is the plain one."""
    native = Reference(reference, "wait")
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url + "?utm_source=x&fast&fbclid=y&utm_medium=social&ref=z",
                            clock_ms=CLOCK_MS)
        waiting(page)
        wrong = differences(Canvas(page), native)
        check(not wrong, f"{len(wrong)} picture pixels differ from the native run")


def tap(page, x, y):
    """A finger's tap at (x, y), CSS pixels."""
    page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def centre_of(page, element):
    return page.evaluate(f"(() => {{ const r = document.getElementById('{element}')"
                         ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2,"
                         " r.bottom <= innerHeight && r.right <= innerWidth]; })()")


def case_touch_screen(reference):
    """On a phone, upright and on its side: a tap on the picture is a key,
    and the Break off control, in view, breaks off as Ctrl-Break does."""
    broken = Reference(reference, "break")
    with PageServer(PAGE) as server, Chromium() as browser:
        page = browser.open("about:blank")
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        for width, height in ((390, 844), (844, 390)):
            page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                      deviceScaleFactor=3, mobile=True)
            page.call("Page.navigate", url=server.url)
            first_pixel(page)
            x, y, _ = centre_of(page, "screen")
            tap(page, x, y)
            check(ended(page) == 0, f"{width} x {height}: a tap did not end the growth")
            check(text_screen(page) is not None, f"{width} x {height}: no notice after the tap")
            page.evaluate("window.landformTimes.firstPixel = null;"
                          "document.getElementById('new').click()")
            first_pixel(page)
            x, y, seen = centre_of(page, "break")
            check(seen, f"{width} x {height}: Break off is out of view")
            tap(page, x, y)
            check(ended(page) == 255, f"{width} x {height}: Break off did not break off")
            canvas = Canvas(page)
            mark = [(x, y) for y in range(184, 192) for x in range(248, 264)
                    if canvas.centre(x, y) != broken.rgb(x, y)]
            check(not mark, f"{width} x {height}: the ^C differs from the native one at {mark[:5]}")


def case_hints_notice_and_share(reference):
    """A sign while the module loads; the hint while the landscape grows and
    at the wait; the landscape's name on the page; after the end the picture
    stays, the notice beside or under it, and New landscape has the focus;
    Share gives the address with the name, by the system's sharing or else
    the clipboard."""
    native = Reference(reference, "wait")
    seen_loading = ("document.addEventListener('DOMContentLoaded', () => { window.loadingShown ="
                    " getComputedStyle(document.getElementById('loading')).display !== 'none'; });")
    with PageServer(PAGE) as server, Browser() as browser:
        for width, height in ((1000, 800), (1400, 600)):  # under the picture, beside it
            page = browser.open(server.url, clock_ms=CLOCK_MS, script=seen_loading)
            page.resize(width, height)
            first_pixel(page)
            check(page.evaluate("window.loadingShown === true"), "no sign of loading")
            hint = "document.getElementById('hint').textContent"
            check("press any key or tap the picture" in page.evaluate(hint),
                  f"while growing the hint is {page.evaluate(hint)!r}")
            page.close()
            page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
            page.resize(width, height)
            waiting(page)
            check("press any key or tap the picture" in page.evaluate(hint),
                  f"at the wait the hint is {page.evaluate(hint)!r}")
            check(page.evaluate("document.getElementById('name').textContent") ==
                  "Landscape 12:34:56.78", "the landscape's name is not on the page")
            page.key("KeyQ", "q", text="q")
            check(ended(page) == 0, "the run did not end")
            check(text_screen(page) == native.notice(), f"the notice is {text_screen(page)!r}")
            check(page.evaluate("document.activeElement.id") == "new",
                  f"after the end {page.evaluate('document.activeElement.id')!r} has the focus")
            check(not page.evaluate("document.getElementById('screen').hidden"), "the picture went")
            overlap = page.evaluate("""(() => {
                const t = document.getElementById('text').getBoundingClientRect();
                const s = document.getElementById('stage').getBoundingClientRect();
                const w = Math.min(s.width, s.height * 4 / 3), h = Math.min(s.height, s.width * 3 / 4);
                const left = (s.width - w) / 2, top = (s.height - h) / 2;
                const x = Math.max(0, Math.min(t.right, left + w) - Math.max(t.left, left));
                const y = Math.max(0, Math.min(t.bottom, top + h) - Math.max(t.top, top));
                return x * y / (w * h);
            })()""")
            check(overlap <= 0.5, f"{width} x {height}: the notice hides {overlap:.0%} of the picture")
            wrong = differences(Canvas(page), native, skip=STATUS)
            check(len(wrong) < 64000 * (overlap + 0.01), f"{len(wrong)} pixels of the picture went")
            page.close()

        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS,
                            script="navigator.share = (data) => { window.shared = data;"
                                   " return Promise.resolve(); };")
        waiting(page)
        page.evaluate("document.getElementById('share').click()")
        shared = page.wait_for_value("window.shared", what="the page's sharing")
        check(shared["url"] == server.url + "?fast#12:34:56.78" and "12:34:56.78" in shared["title"],
              f"shared {shared}")
        page.evaluate("Object.defineProperty(navigator, 'share', { value: undefined });"
                      "navigator.clipboard.writeText = (text) => { window.copied = text;"
                      " return Promise.resolve(); }; document.getElementById('share').click()")
        copied = page.wait_for_value("window.copied", what="the address copied")
        check(copied == server.url + "?fast#12:34:56.78", f"copied {copied!r}")
        check(page.evaluate("document.getElementById('result').textContent") == "Address copied",
              "no word that the address was copied")
        check(waiting_still(page), "Share counted as a key")


def case_installable_and_offline(reference):
    """Chromium finds the page installable (a manifest, the program's icons,
    a service worker); after one visit, the page loads and runs with the
    server gone, under its options too; the server gzips what it is asked
    to and has every copy checked again."""
    native = Reference(reference, "wait")
    with Chromium() as browser:
        with PageServer(PAGE) as server:
            page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
            waiting(page)
            page.wait_for("navigator.serviceWorker.controller !== null",
                          what="the page's service worker in charge")
            errors = page.call("Page.getInstallabilityErrors")["installabilityErrors"]
            check(not errors, f"not installable: {errors}")
            manifest = page.call("Page.getAppManifest")
            check(not manifest.get("errors"), f"the manifest: {manifest.get('errors')}")
            request = urllib.request.Request(server.url + "landform.wasm",
                                             headers={"Accept-Encoding": "gzip"})
            with urllib.request.urlopen(request, timeout=30) as answer:
                check(answer.headers.get("Content-Encoding") == "gzip", "landform.wasm not gzipped")
                check(answer.headers.get("Cache-Control") == "no-cache" and answer.headers.get("ETag"),
                      f"cache headers {dict(answer.headers)}")
                with open(os.path.join(PAGE, "landform.wasm"), "rb") as wasm:
                    check(gzip.decompress(answer.read()) == wasm.read(), "the gzipped wasm differs")
        for address in (None, server.url + "?landscape=12:34:56.78&fast"):
            page.evaluate("window.oldDocument = true")
            if address is None:
                page.call("Page.reload")
            else:
                page.call("Page.navigate", url=address)
            page.wait_for("window.oldDocument === undefined", what="the page loaded again")
            waiting(page, f"the wait at {address or 'a reload'} with the server gone")
            wrong = differences(Canvas(page), native)
            check(not wrong, f"offline: {len(wrong)} pixels differ from the native run")


def case_full_screen(reference):
    """Alt+Enter and the button toggle full screen; neither is a key. In full
    screen the controls come over the picture when the pointer moves, New
    landscape works from there, and Escape leaves it."""
    del reference
    bar_shown = "getComputedStyle(document.getElementById('bar')).visibility === 'visible'"
    with PageServer(PAGE) as server, Chromium() as browser:
        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
        waiting(page)
        page.key("Enter", "Enter", modifiers=1, text="\r", virtual=13)
        page.wait_for("document.fullscreenElement !== null", what="full screen after Alt+Enter")
        page.call("Input.dispatchMouseEvent", type="mouseMoved", x=200, y=200)
        page.wait_for(bar_shown, what="the controls over the picture")
        x, y, seen = centre_of(page, "new")
        check(seen, "New landscape is out of view in full screen")
        page.evaluate("window.landformTimes.waiting = null")
        page.click(x, y)
        page.wait_for(f"window.landformTimes.waiting !== null && {STATE} === 'waiting'",
                      what="a new landscape from full screen")
        check(page.evaluate("document.fullscreenElement !== null"), "New landscape left full screen")
        page.key("Escape", "Escape", virtual=27)
        page.wait_for("document.fullscreenElement === null", what="Escape to leave full screen")
        page.evaluate("document.getElementById('fullscreen').click()")
        page.wait_for("document.fullscreenElement !== null", what="full screen by its button")
        page.key("Enter", "Enter", modifiers=1, text="\r", virtual=13)
        page.wait_for("document.fullscreenElement === null", what="the end of full screen")
        check(waiting_still(page), "Alt+Enter counted as a key")


def case_landscape_by_name(reference):
    """?landscape=HH:MM:SS.hh grows that landscape, whatever the clock says."""
    native = Reference(reference, "wait")
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url + "?fast&landscape=12:34:56.78")
        waiting(page)
        wrong = differences(Canvas(page), native)
        check(not wrong, f"{len(wrong)} picture pixels differ from the native run, first {wrong[:3]}")


def case_landscape_in_the_address(reference):
    """#HH:MM:SS.hh grows that landscape; a run the clock chose puts its name
    into the address (in place of the address it came with, no reload); each
    new landscape is a new history entry, which Back leaves for the one
    before; a name typed into the address grows that one; under
    ?landscape=, New landscape grows a new one."""
    native = Reference(reference, "wait")
    hash_is = "location.hash === '#{}' && " + STATE + " === 'waiting'"
    with PageServer(PAGE) as server, Browser() as browser:
        page = browser.open(server.url + "?fast#12:34:56.78")
        waiting(page)
        wrong = differences(Canvas(page), native)
        check(not wrong, f"#12:34:56.78: {len(wrong)} pixels differ from the native run, {wrong[:3]}")
        page.close()

        page = browser.open(server.url + "?fast", clock_ms=CLOCK_MS)
        waiting(page)
        check(page.evaluate("location.hash") == "#12:34:56.78",
              f"the address is {page.evaluate('location.href')!r}")
        page.evaluate("window.notReloaded = history.length;"
                      f"Date.now = () => {CLOCK_MS + 1100};"
                      "document.getElementById('new').click()")
        page.wait_for(hash_is.format("12:34:57.88"), what="the new landscape's name in the address")
        check(page.evaluate("location.search") == "?fast", "the options left the address")
        check(page.evaluate("window.notReloaded + 1 === history.length"),
              "the page was reloaded or the new landscape is no new history entry")
        page.evaluate("history.back()")
        page.wait_for(hash_is.format("12:34:56.78") + " && document.title === 'Landform 12:34:56.78'",
                      what="Back to the landscape before")
        wrong = differences(Canvas(page), native)
        check(not wrong, f"after Back: {len(wrong)} pixels differ, {wrong[:3]}")
        page.evaluate("location.hash = '#01:02:03.04'")
        page.wait_for(hash_is.format("01:02:03.04") + " && document.title === 'Landform 01:02:03.04'",
                      what="the landscape named in the address")
        wrong = differences(Canvas(page), Reference(reference, "wait", NAME_TYPED))
        check(not wrong, f"typed into the address: {len(wrong)} pixels differ, {wrong[:3]}")
        check(page.evaluate("window.notReloaded !== undefined"), "the page was reloaded")
        page.close()

        page = browser.open(server.url + "?landscape=12:34:56.78&fast", clock_ms=CLOCK_MS + 1100)
        waiting(page)
        page.evaluate("document.getElementById('new').click()")
        page.wait_for(hash_is.format("12:34:57.88") + " && location.search === '?fast'",
                      what="a new landscape under ?landscape=")
        page.evaluate("history.back()")
        page.wait_for(f"document.title === 'Landform 12:34:56.78' && {STATE} === 'waiting' && "
                      "location.search === '?landscape=12:34:56.78&fast'",
                      what="Back to ?landscape=")


def case_slideshow(reference):
    """?again=SECONDS: the landscape ?landscape= names, then the next names in
    order, each titled with its name and each finished picture the native
    one of that name, shown for its pause; a key in a pause ends the run with
    exit code 0 and the notice."""
    names = ("12:34:56.78", "12:34:56.79", "12:34:56.80")
    natives = [Reference(reference, "wait", (12, 34, 56, hundredths)) for hundredths in (78, 79, 80)]
    with PageServer(PAGE) as server, Chromium() as browser:
        page = browser.open(server.url + f"?fast&again=3&landscape={names[0]}")
        for name, native in zip(names, natives):
            def shown(name=name, native=native):
                if page.evaluate("document.title") != f"Landform {name}":
                    return None
                return not differences(Canvas(page), native)
            wait_for(shown, 60, f"{name}'s finished picture", interval=0.05)
        page.key("KeyQ", "q", text="q")
        check(ended(page) == 0, "a key in the pause did not end the run with exit code 0")
        check(text_screen(page) == natives[-1].notice(),
              f"the page shows {text_screen(page)!r} at the end, not the notice")
        page.close()

        page = browser.open(server.url + "?fast&again=soon")
        page.wait_for(f"{STATE} === 'refused'", what="the refusal of ?again=soon")
        said = page.evaluate("document.getElementById('message').textContent")
        check("again 'soon' is no number of seconds" in said, f"?again=soon: the page says {said!r}")


def case_pages_that_do_not_run(reference):
    """Without WebAssembly, with an option of its own misspelt, a landscape
    that has no name (as an option or in the address) or two names, the page
    says so plainly and starts no run."""
    del reference
    with PageServer(PAGE) as server, Browser() as browser:
        for query, script, state, words in (
                ("", "delete window.WebAssembly;", "unsupported", "needs WebAssembly"),
                ("?fsat", None, "refused", "unknown option 'fsat' (did you mean 'fast'?)"),
                ("?--fast", None, "refused", "unknown option '--fast'"),
                ("?Landscape=12:34:56.78", None, "refused", "unknown option 'Landscape=12:34:56.78'"),
                ("?lanscape=12:34:56.78", None, "refused", "did you mean 'landscape'?"),
                ("?fast=1", None, "refused", "option 'fast' takes no value"),
                ("?landscape=24:00:00.00", None, "refused", "no landscape's name"),
                ("?landscape=12:34:56.78%00junk", None, "refused", "no landscape's name"),
                ("?landscape=%00junk", None, "refused", "no landscape's name"),
                ("#12:60:00.00", None, "refused", "no landscape's name"),
                ("?landscape=12:34:56.78#01:02:03.04", None, "refused", "names two landscapes")):
            page = browser.open(server.url + query, script=script)
            page.wait_for(f"{STATE} === '{state}'", what=f"the state {state}")
            message = page.evaluate("document.getElementById('message').textContent")
            check(words in message, f"the page says {message!r}")
            check(page.evaluate("document.getElementById('screen').hidden"),
                  "the picture is shown all the same")
            page.close()
        # A long name is refused within the page's width, wrapped.
        page = browser.open(server.url + "#" + "1234567890" * 500)
        page.wait_for(f"{STATE} === 'refused'", what="the long name refused")
        check(page.evaluate("(() => { const m = document.getElementById('message');"
                            " return m.scrollWidth <= m.clientWidth; })()"),
              "the message runs off the page")


def in_firefox(case):
    """The case in Firefox ESR, over WebDriver BiDi."""
    def run(reference):
        global Browser  # pylint: disable=global-statement
        Browser = Firefox
        try:
            case(reference)
        finally:
            Browser = Chromium
    run.__doc__ = f"In Firefox: {case.__doc__}"
    return run


# The cases that need nothing of the DevTools protocol, in Firefox too.
for _name in ("picture_at_the_wait", "key_cuts_the_growth_short", "abandoned_fast",
              "browser_keys_stay_the_browsers", "parameters_not_ours", "crisp_at_every_ratio",
              "landscape_in_the_address", "new_landscape_offline", "hints_notice_and_share",
              "pages_that_do_not_run"):
    globals()[f"case_firefox_{_name}"] = in_firefox(globals()[f"case_{_name}"])


if __name__ == "__main__":
    raise SystemExit(main(cases_in(globals())))
