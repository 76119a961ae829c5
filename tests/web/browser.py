"""Headless Chromium driven over the DevTools protocol (python3-websocket),
and the page's server: what the browser tests and tools/readme-pictures use.

    with PageServer(directory) as server, Chromium() as browser:
        page = browser.open(server.url + "?fast", clock=FixedClock)
        page.wait_for("document.documentElement.dataset.state === 'waiting'")
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
# pylint: disable=wrong-import-position
from e2e.checks import Failure, poll  # noqa: E402

SERVE_WEB = os.path.join(HERE, "..", "..", "tools", "serve-web")
# LANDFORM_WEB_PAGE: another build of the page to test (an older one, to see a test fail).
PAGE = os.environ.get("LANDFORM_WEB_PAGE") or os.path.join(HERE, "..", "..", "build", "web", "page")


class BrowserFailure(Failure):
    """The browser or the server did not do what was asked."""


class PageServer:
    """tools/serve-web on a free port of 127.0.0.1, ended with the block."""

    def __init__(self, directory):
        self.directory = directory
        self.process = None
        self.url = None

    def __enter__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", SERVE_WEB, self.directory],
                                        stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.process.kill()
            raise BrowserFailure(f"serve-web printed {self.url!r}")
        return self

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait(timeout=30)


class Chromium:
    """A headless Chromium of its own (fresh profile, UTC), ended with the block."""

    def __init__(self, width=1000, height=800):
        self.width, self.height = width, height
        self.profile = None
        self.process = None
        self.port = None
        self.browser_url = None
        self.browser_session = None  # kept open: what it set lasts as long

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="landform-chromium-")
        arguments = ["chromium", "--headless=new", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-extensions", "--mute-audio",
                     "--remote-debugging-port=0", f"--user-data-dir={self.profile}",
                     f"--window-size={self.width},{self.height}", "about:blank"]
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        environment = dict(os.environ, TZ="UTC")
        self.process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True, env=environment)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                raise BrowserFailure(f"chromium ended ({self.process.wait()}) before it listened")
            if line.startswith("DevTools listening on ws://"):
                self.browser_url = line.split(" on ")[1].strip()
                self.port = int(line.split("ws://127.0.0.1:")[1].split("/")[0])
                break
        else:
            raise BrowserFailure("chromium did not listen within 60 s")
        # Its later complaints go nowhere rather than fill a pipe.
        subprocess.Popen(["cat"], stdin=self.process.stderr, stdout=subprocess.DEVNULL)
        return self

    def __exit__(self, *_):
        if self.browser_session is not None:
            self.browser_session.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def allow_downloads(self, directory):
        """Downloads go into directory without asking."""
        if self.browser_session is None:
            self.browser_session = Page(self.browser_url)
        self.browser_session.call("Browser.setDownloadBehavior", behavior="allow",
                                  downloadPath=directory)

    def targets(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=30) as answer:
            return json.load(answer)

    def open(self, url, clock_ms=None, script=None):
        """The first tab, at url; Date.now fixed at clock_ms (ms since 1970,
        UTC) before any of the page's script runs, and script run too."""
        target = next(t for t in self.targets() if t["type"] == "page")
        page = Page(target["webSocketDebuggerUrl"])
        page.call("Page.enable")
        page.call("Runtime.enable")
        injected = "" if clock_ms is None else f"Date.now = () => {clock_ms};"
        if script:
            injected += script
        if injected:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=injected)
        page.call("Page.navigate", url=url)
        return page


class Page:
    """One tab over its DevTools socket: calls, expressions, waits."""

    def __init__(self, socket_url):
        import websocket  # pylint: disable=import-outside-toplevel  (listing the cases needs none)
        self.socket = websocket.create_connection(socket_url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise BrowserFailure(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserFailure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60, what=None):
        """Polls expression until it is true; the time it took. The timeout
        only stops a hang: a test waits on what the page shows."""
        started = time.monotonic()
        guarded = f"(() => {{ try {{ return !!({expression}); }} catch (e) {{ return false; }} }})()"
        if not poll(lambda: self.evaluate(guarded), timeout, interval=0.01):
            raise BrowserFailure(f"waited {timeout} s for {what or expression}")
        return time.monotonic() - started

    def wait_for_value(self, expression, timeout=60, what=None):
        """Polls expression until it is truthy; that value, read once."""
        guarded = f"(() => {{ try {{ return ({expression}) || null; }} catch (e) {{ return null; }} }})()"
        value = poll(lambda: self.evaluate(guarded), timeout, interval=0.01)
        if not value:
            raise BrowserFailure(f"waited {timeout} s for {what or expression}")
        return value

    def state(self):
        return self.evaluate("document.documentElement.dataset.state")

    def key(self, code, key=None, modifiers=0, text=None, virtual=0):
        """A key pressed and released, as a keyboard would send it.
        modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift."""
        down = {"type": "rawKeyDown" if text is None else "keyDown", "code": code,
                "key": key or code, "modifiers": modifiers, "windowsVirtualKeyCode": virtual}
        if text is not None:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", code=code, key=key or code,
                  modifiers=modifiers, windowsVirtualKeyCode=virtual)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def resize(self, width, height, ratio=1):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=False)

    def canvas_rgba(self):
        """(width, height, RGBA bytes) of the page's canvas as it is drawn."""
        value = self.evaluate("""(() => {
            const canvas = document.getElementById('screen');
            const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let text = '';
            for (let i = 0; i < data.length; i += 0x8000)
              text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
            return [canvas.width, canvas.height, btoa(text)];
        })()""")
        return value[0], value[1], base64.b64decode(value[2])

    def shown_canvas(self):
        """(width, height, RGBA bytes) of the canvas as the page shows it, in
        device pixels: a screenshot of its box, which a browser's own
        scaling of the canvas would show. The hint over the picture is hidden."""
        box = self.evaluate("""(() => {
            const hint = document.getElementById('hint'); if (hint) hint.style.visibility = 'hidden';  // over the picture
            const r = document.getElementById('screen').getBoundingClientRect();
            return [r.x, r.y, r.width, r.height, window.devicePixelRatio];
        })()""")
        x, y, width, height, ratio = box
        full_width, full_height, rgba = decode_png(self.captured())
        def snapped(value):  # as the browser rounds a box's edge to device pixels
            return int(value * ratio + 0.5)
        left, top = snapped(x), snapped(y)
        right, bottom = min(full_width, snapped(x + width)), min(full_height, snapped(y + height))
        rows = [rgba[(row * full_width + left) * 4:(row * full_width + right) * 4]
                for row in range(top, bottom)]
        return right - left, bottom - top, b"".join(rows)

    def captured(self):
        """A screenshot of the viewport, PNG, in device pixels."""
        data = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=False)["data"]
        return base64.b64decode(data)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        self.socket.close()


def decode_png(data):
    """(width, height, RGBA bytes) of an 8-bit RGB or RGBA PNG, as Chromium writes them."""
    import struct  # pylint: disable=import-outside-toplevel
    import zlib  # pylint: disable=import-outside-toplevel
    position, header, compressed = 8, None, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    width, height, depth, colour = header[:4]
    if depth != 8 or colour not in (2, 6):
        raise BrowserFailure(f"a screenshot of depth {depth}, colour type {colour}")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(compressed)
    out = bytearray()
    previous = bytearray(stride)
    for row in range(height):
        kind = raw[row * (stride + 1)]
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        if channels == 4:
            out += line
        else:
            for i in range(0, stride, 3):
                out += line[i:i + 3] + b"\xff"
    return width, height, bytes(out)


# Firefox's user.js for the tests: no network of its own, no first-run pages.
FIREFOX_PREFERENCES = """
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.disabledForTesting", true);
user_pref("browser.download.folderList", 2);
user_pref("browser.download.useDownloadDir", true);
user_pref("remote.prefs.recommended", true);
"""

# WebDriver's names of the keys the tests press (code: value).
WEBDRIVER_KEYS = {"Tab": "\ue004", "Enter": "\ue007", "Escape": "\ue00c", "Space": " ",
                  "Pause": "\ue00b", "ScrollLock": "\ue000", "ArrowLeft": "\ue012",
                  "ArrowRight": "\ue014", "F5": "\ue035", "F11": "\ue03b", "F12": "\ue03c"}


class Firefox:
    """A headless Firefox ESR of its own (fresh profile, UTC), driven over
    WebDriver BiDi, ended with the block; its pages answer as Chromium's do."""

    def __init__(self, width=1000, height=800):
        self.width, self.height = width, height
        self.profile = None
        self.process = None
        self.session = None

    def __enter__(self):
        import websocket  # pylint: disable=import-outside-toplevel
        self.profile = tempfile.mkdtemp(prefix="landform-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as preferences:
            preferences.write(FIREFOX_PREFERENCES)
        environment = dict(os.environ, TZ="UTC", MOZ_CRASHREPORTER_DISABLE="1")
        self.process = subprocess.Popen(
            ["firefox-esr", "--headless", "--remote-debugging-port=0", "--no-remote",
             "--profile", self.profile, f"--window-size={self.width},{self.height}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=environment)
        deadline = time.monotonic() + 90
        url = None
        while time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                raise BrowserFailure(f"firefox ended ({self.process.wait()}) before it listened")
            if line.startswith("WebDriver BiDi listening on ws://"):
                url = line.split(" on ")[1].strip() + "/session"
                break
        if url is None:
            raise BrowserFailure("firefox did not listen within 90 s")
        subprocess.Popen(["cat"], stdin=self.process.stderr, stdout=subprocess.DEVNULL)
        self.session = BidiSession(websocket.create_connection(url, timeout=60,
                                                               suppress_origin=True))
        self.session.call("session.new", capabilities={})
        return self

    def __exit__(self, *_):
        try:
            if self.session is not None:
                self.session.call("session.end")
        except Exception:  # pylint: disable=broad-except  (it is going anyway)
            pass
        self.process.terminate()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, url, clock_ms=None, script=None):
        """The first tab, at url, with Date.now fixed and script run first, as Chromium.open."""
        for kept in self.session.preloads:
            self.session.call("script.removePreloadScript", script=kept)
        self.session.preloads = []
        injected = "" if clock_ms is None else f"Date.now = () => {clock_ms};"
        if script:
            injected += script
        if injected:
            added = self.session.call("script.addPreloadScript",
                                      functionDeclaration=f"() => {{ {injected} }}")
            self.session.preloads.append(added["script"])
        context = self.session.call("browsingContext.getTree")["contexts"][0]["context"]
        page = FirefoxPage(self.session, context)
        self.session.call("browsingContext.navigate", context=context, url=url, wait="interactive")
        return page


class BidiSession:
    """Commands over WebDriver BiDi; events are left aside."""

    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0
        self.preloads = []

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise BrowserFailure(f"{method}: {message.get('error')}: {message.get('message')}")
                return message.get("result", {})


class FirefoxPage(Page):
    """One tab of Firefox: what Page offers, over WebDriver BiDi."""

    def __init__(self, session, context):  # pylint: disable=super-init-not-called
        self.session = session
        self.context = context

    def call(self, method, **params):
        raise BrowserFailure(f"{method}: a DevTools call, which Firefox has not")

    def evaluate(self, expression):
        # The value goes as JSON text: BiDi's own serialisation is typed.
        result = self.session.call(
            "script.evaluate", target={"context": self.context}, awaitPromise=True,
            expression=f"Promise.resolve((0, eval)({json.dumps(expression)}))"
                       ".then((v) => JSON.stringify(v === undefined ? null : v))")
        if result.get("type") != "success":
            raise BrowserFailure(f"{expression}: {result.get('exceptionDetails')}")
        value = result["result"].get("value")  # none for what JSON cannot hold (a function)
        return None if value is None else json.loads(value)

    def key(self, code, key=None, modifiers=0, text=None, virtual=0):
        del virtual
        value = WEBDRIVER_KEYS.get(code) or text or key or code
        held = [name for bit, name in ((2, "\ue009"), (1, "\ue00a"), (8, "\ue008"), (4, "\ue03d"))
                if modifiers & bit]
        actions = ([{"type": "keyDown", "value": v} for v in held] +
                   [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}] +
                   [{"type": "keyUp", "value": v} for v in reversed(held)])
        self.session.call("input.performActions", context=self.context,
                          actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def click(self, x, y):
        self.session.call("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def resize(self, width, height, ratio=1):
        self.session.call("browsingContext.setViewport", context=self.context,
                          viewport={"width": width, "height": height}, devicePixelRatio=ratio)

    def captured(self):
        data = self.session.call("browsingContext.captureScreenshot", context=self.context)["data"]
        return base64.b64decode(data)

    def screenshot(self, path):
        with open(path, "wb") as out:
            out.write(self.captured())

    def close(self):
        pass
