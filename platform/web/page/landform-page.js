// The page around the engine: it starts a run in a fresh instance of the
// compiled module, hands the web screen its canvas, keys and timers, and
// shows how the run ended. Options come as URL parameters (?fast); the
// address's fragment names the landscape on the page (#HH:MM:SS.hh), so that
// a copied address grows it again.
//
// The state a reader (or a test) can watch is data-state on <html>:
// loading, running, waiting (the run waits for a key), ended, refused (bad
// options), unsupported (no WebAssembly); data-exit-code once ended;
// data-drawn, the stage's size (CSS pixels) when the canvas was last drawn.
(function () {
  "use strict";

  const root = document.documentElement;
  const canvas = document.getElementById("screen");
  const text = document.getElementById("text");
  const message = document.getElementById("message");
  const result = document.getElementById("result");
  const saveButton = document.getElementById("save");
  const stage = document.getElementById("stage");
  const context = canvas.getContext("2d", { alpha: false });

  // Times since the page began, in milliseconds: for the curious and the tests.
  const times = { firstPixel: null, waiting: null, ended: null };
  window.landformTimes = times;

  function setState(state) { root.dataset.state = state; }

  function say(words) {
    message.textContent = words;
    message.hidden = false;
    canvas.hidden = true;
    text.hidden = true;
  }

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    say("Landform needs WebAssembly, which this browser does not have or has turned off.");
    setState("unsupported");
    for (const button of document.querySelectorAll("#bar button")) button.disabled = true;
    return;
  }

  // Options: the program's own, without the dashes: ?fast,
  // ?landscape=HH:MM:SS.hh to grow that landscape again (each run), and
  // ?again=SECONDS for a slideshow.
  const options = { fast: false, landscape: "", again: "" };
  function refuse(words) {
    say(words);
    result.textContent = "Exit code 2";
    root.dataset.exitCode = "2";
    setState("refused");
  }
  for (const [name, value] of new URLSearchParams(location.search)) {
    if (name === "fast" && value === "") {
      options.fast = true;
    } else if (name === "landscape") {
      options.landscape = value;
    } else if (name === "again") {
      options.again = value;  // the run refuses what is no number of seconds
    } else {
      refuse(`landform: unknown option '${name}${value === "" ? "" : "=" + value}'. The page takes ` +
             "?fast (draw as fast as the machine goes) and ?landscape=HH:MM:SS.hh or #HH:MM:SS.hh " +
             "(grow that landscape again), ?again=SECONDS (a slideshow).");
      return;
    }
  }

  // The landscape the address's fragment names, "" for none.
  function landscapeOfAddress() {
    const fragment = location.hash.slice(1);
    try {
      return decodeURIComponent(fragment);
    } catch (error) {
      return fragment;  // not percent-encoded text: the run refuses it as it stands
    }
  }
  // The landscape a run starts with: the one ?landscape= names, else the
  // fragment's (#), else none, and the clock chooses. Two names are refused.
  function landscapeToGrow(fragment) {
    if (fragment !== "" && options.landscape !== "" && fragment !== options.landscape) {
      if (run !== null) run.alive = false;
      refuse(`landform: the address names two landscapes, ?landscape=${options.landscape} and ` +
             `#${fragment}; give one.`);
      return null;
    }
    return options.landscape !== "" ? options.landscape : fragment;
  }

  // The module is fetched and compiled once; every run instantiates it anew,
  // so a new landscape needs no network.
  let compiled = null;
  function compiledModule() {
    if (compiled === null) {
      compiled = fetch("landform.wasm")
        .then((response) => {
          if (!response.ok) throw new Error(`landform.wasm: ${response.status} ${response.statusText}`);
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.compile(bytes));
    }
    return compiled;
  }

  // Keys pressed and not yet taken by the run: KeyboardEvent.code and the
  // modifier bits of web_keys.h.
  const Shift = 1, Control = 2, Alt = 4, CapsLock = 8, NumLock = 16;
  let keys = [];
  let wake = null;  // resolves the run's wait for input
  function wakeRun() {
    if (wake !== null) {
      const resolve = wake;
      wake = null;
      resolve();
    }
  }

  let run = null;  // the page side of the current run

  // One run: the calls its web screen makes (page_bridge.h).
  function Run() {
    this.alive = true;
    this.module = null;
    this.video = 0;
    this.dac = 0;
    this.pictureShown = false;
    this.name = null;  // the landscape's, HH:MM:SS.hh
    this.asked = "";   // the name the run was started with, "" for the clock's choice
  }
  Run.prototype.check = function () {
    if (!this.alive) throw new Error("landform: run abandoned");
  };
  Run.prototype.showMode = function (graphics) {
    this.check();
    canvas.hidden = !graphics;
    text.hidden = graphics;
    message.hidden = true;
    if (!graphics) text.textContent = "";
  };
  // A landscape the clock chose goes into the address, to be copied and
  // shared; the address is replaced, not added to the history, and no page
  // loads.
  Run.prototype.landscape = function (name) {
    this.name = name;
    document.title = `Landform ${name}`;
    if (this.asked === "" && this.alive) {
      const address = new URL(location.href);
      address.hash = name;
      history.replaceState(history.state, "", address.href);
    }
  };
  Run.prototype.picture = function (video, dac) {
    this.video = video;
    this.dac = dac;
  };
  // The canvas takes the stage's size in whole device pixels, and its box is
  // set to just that: a box a fraction larger or smaller would have the
  // browser scale the picture again, and blur it.
  Run.prototype.canvasSize = function () {
    this.check();
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const width = Math.max(1, Math.min(0x7FFF, Math.floor(box.width * ratio)));
    const height = Math.max(1, Math.min(0xFFFF, Math.floor(box.height * ratio)));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      canvas.style.width = `${width / ratio}px`;
      canvas.style.height = `${height / ratio}px`;
    }
    return (width << 16) | height;
  };
  Run.prototype.draw = function (pixels, width, height, left, top, right, bottom) {
    this.check();
    const heap = this.module.HEAPU8;
    const image = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, width * height * 4),
                                width, height);
    context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
    root.dataset.drawn = `${stage.clientWidth}x${stage.clientHeight}`;
    if (!this.pictureShown) {
      this.pictureShown = true;
      saveButton.disabled = false;
    }
    if (times.firstPixel === null && heap.subarray(this.video, this.video + 64000).some((v) => v !== 0)) {
      times.firstPixel = performance.now();
    }
  };
  Run.prototype.writeText = function (written) {
    this.check();
    text.textContent += written.replace(/\r/g, "");
  };
  Run.prototype.nextKey = function () {
    this.check();
    return keys.length > 0 ? keys.shift() : null;
  };
  Run.prototype.waitForInput = function () {
    this.check();
    if (keys.length > 0) return Promise.resolve();
    setState("waiting");
    if (times.waiting === null) times.waiting = performance.now();
    return new Promise((resolve) => {
      wake = () => {
        if (this.alive) {
          setState("running");
          resolve();
        }
      };
    });
  };
  // Back at once, after the page has had its turn: a message, unlike a
  // timer, is not held back to 4 ms.
  const channel = new MessageChannel();
  const yielded = [];
  channel.port1.onmessage = () => { const resolve = yielded.shift(); if (resolve) resolve(); };
  Run.prototype.yieldToPage = function () {
    this.check();
    return new Promise((resolve) => {
      yielded.push(resolve);
      channel.port2.postMessage(0);
    });
  };
  const Ended = {};  // what End throws to leave the run
  Run.prototype.refuse = function (words) {
    this.alive = false;
    refuse(words);
    throw Ended;
  };
  Run.prototype.end = function (code) {
    if (this.alive) {
      this.alive = false;
      times.ended = performance.now();
      const meaning = { 0: "", 203: " (out of memory)", 255: " (broken off with Ctrl-Break)" }[code];
      result.textContent = `Exit code ${code}${meaning === undefined ? "" : meaning}`;
      root.dataset.exitCode = String(code);
      setState("ended");
    }
    throw Ended;
  };

  function failed(error) {
    if (error === Ended) return;
    say(`Landform could not run: ${error && error.message ? error.message : error}`);
    result.textContent = "";
    setState("failed");
  }

  function start(landscape) {
    if (run !== null) run.alive = false;  // an abandoned run stops at its next call
    keys = [];
    wake = null;
    const current = new Run();
    current.asked = landscape;
    run = current;
    result.textContent = "";
    delete root.dataset.exitCode;
    saveButton.disabled = true;
    setState("loading");
    compiledModule().then((module) => Landform({
      page: current,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), failed);
        return {};
      },
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
    })).then((instance) => {
      if (!current.alive) return;
      current.module = instance;
      setState("running");
      canvas.focus();
      // The name's length in UTF-8 goes too: a NUL in it is no end of it.
      const ran = instance.ccall("landform_run", null, ["number", "string", "number", "string"],
                                [options.fast ? 1 : 0, landscape,
                                 new TextEncoder().encode(landscape).length, options.again],
                                { async: true });
      return Promise.resolve(ran).then(() => failed(new Error("the run came back")));
    }).catch((error) => { if (current.alive || error !== Ended) failed(error); });
  }

  function modifiersOf(event) {
    return (event.shiftKey ? Shift : 0) | (event.ctrlKey ? Control : 0) | (event.altKey ? Alt : 0) |
      (event.getModifierState && event.getModifierState("CapsLock") ? CapsLock : 0) |
      (event.getModifierState && event.getModifierState("NumLock") ? NumLock : 0);
  }

  function running() { return run !== null && run.alive && run.module !== null; }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  window.addEventListener("keydown", (event) => {
    if ((event.code === "Enter" || event.code === "NumpadEnter") && event.altKey && !event.ctrlKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (!running() || event.metaKey) return;
    // The browser's own keys (reload, full screen, its tools) stay its own,
    // and count as a key all the same.
    if (!["F5", "F11", "F12"].includes(event.code)) event.preventDefault();
    keys.push({ code: event.code, modifiers: modifiersOf(event) });
    wakeRun();
  });
  // A click or a tap is a key (Space) for those without a keyboard.
  canvas.addEventListener("pointerdown", (event) => {
    if (!running()) return;
    event.preventDefault();
    keys.push({ code: "Space", modifiers: 0 });
    wakeRun();
  });
  // A new size is drawn at once, even while the run waits.
  new ResizeObserver(wakeRun).observe(stage);

  // "Save picture": the picture as the window's PrtSc saves it.
  saveButton.addEventListener("click", () => {
    if (run === null || run.module === null || !run.pictureShown) return;
    const heap = run.module.HEAPU8;
    const png = LandformPng(heap.subarray(run.video, run.video + 64000),
                            heap.subarray(run.dac, run.dac + 768), run.name);
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([png], { type: "image/png" }));
    link.download = pictureName(run.name, new Date());
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    canvas.focus();
  });
  // A new landscape is the clock's choice, unless ?landscape= fixes it.
  document.getElementById("new").addEventListener("click", () => { start(options.landscape); });
  // A name typed into the address's fragment grows that landscape at once.
  window.addEventListener("hashchange", () => {
    const fragment = landscapeOfAddress();
    if (fragment === "" || (run !== null && fragment === run.name)) return;
    const landscape = landscapeToGrow(fragment);
    if (landscape !== null) start(landscape);
  });
  document.getElementById("fullscreen").addEventListener("click", () => { toggleFullscreen(); canvas.focus(); });

  // As the window names it: landform-12-34-56-78-YYYYMMDD-HHMMSS.png.
  function pictureName(landscape, when) {
    const two = (n) => String(n).padStart(2, "0");
    const named = landscape === null ? "" : `${landscape.replace(/[:.]/g, "-")}-`;
    return `landform-${named}${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}-` +
      `${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}.png`;
  }

  const landscape = landscapeToGrow(landscapeOfAddress());
  if (landscape !== null) start(landscape);
})();

// The picture as a PNG: 8-bit paletted with the DAC's exact colours, each
// pixel 5 wide and 6 high (1600 x 1200, the picture's 4:3 shape), as the
// window saves it, with the landscape's name in a text chunk (Landscape)
// before the image data. The image data goes in stored (uncompressed)
// deflate blocks: no compressor to carry, about 1.9 MB a picture.
function LandformPng(video, dac, landscape) {
  "use strict";
  const Width = 1600, Height = 1200, PixelWidth = 5, PixelHeight = 6;
  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }
  const crc32 = (bytes) => {
    let c = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };

  // The rows as filtered image data: filter type 0, then the indices.
  const rowBytes = 1 + Width;
  const raw = new Uint8Array(rowBytes * Height);
  for (let y = 0; y < 200; ++y) {
    const row = raw.subarray(y * PixelHeight * rowBytes, (y * PixelHeight + 1) * rowBytes);
    for (let x = 0; x < 320; ++x) row.fill(video[y * 320 + x], 1 + x * PixelWidth, 1 + (x + 1) * PixelWidth);
    for (let repeat = 1; repeat < PixelHeight; ++repeat) raw.copyWithin((y * PixelHeight + repeat) * rowBytes, y * PixelHeight * rowBytes, (y * PixelHeight + 1) * rowBytes);
  }

  // zlib: header, stored blocks of at most 65,535 bytes, Adler-32.
  const MostStored = 65535;
  const blocks = Math.ceil(raw.length / MostStored);
  const zlib = new Uint8Array(2 + blocks * 5 + raw.length + 4);
  zlib[0] = 0x78; zlib[1] = 0x01;
  let at = 2;
  for (let start = 0; start < raw.length; start += MostStored) {
    const length = Math.min(MostStored, raw.length - start);
    zlib[at++] = start + length >= raw.length ? 1 : 0;
    zlib[at++] = length & 0xFF; zlib[at++] = length >>> 8;
    zlib[at++] = ~length & 0xFF; zlib[at++] = (~length >>> 8) & 0xFF;
    zlib.set(raw.subarray(start, start + length), at);
    at += length;
  }
  let a = 1, b = 0;
  for (let i = 0; i < raw.length; ++i) {
    a += raw[i];
    if (a >= 65521) a -= 65521;
    b += a;
    if (b >= 65521) b -= 65521;
  }
  const adler = ((b << 16) | a) >>> 0;
  zlib[at++] = adler >>> 24; zlib[at++] = (adler >>> 16) & 0xFF; zlib[at++] = (adler >>> 8) & 0xFF; zlib[at++] = adler & 0xFF;

  const palette = new Uint8Array(768);
  for (let i = 0; i < 768; ++i) palette[i] = Math.floor(((dac[i] & 0x3F) * 255 + 31) / 63);
  const header = new Uint8Array(13);
  new DataView(header.buffer).setUint32(0, Width);
  new DataView(header.buffer).setUint32(4, Height);
  header.set([8, 3, 0, 0, 0], 8);  // 8 bits, paletted, deflate, no filter choice, no interlace

  const chunks = [["IHDR", header], ["PLTE", palette]];
  if (landscape) {
    chunks.push(["tEXt", new Uint8Array([..."Landscape\0" + landscape].map((c) => c.charCodeAt(0)))]);
  }
  chunks.push(["IDAT", zlib], ["IEND", new Uint8Array(0)]);
  const size = 8 + chunks.reduce((sum, [, data]) => sum + 12 + data.length, 0);
  const png = new Uint8Array(size);
  png.set([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
  const view = new DataView(png.buffer);
  at = 8;
  for (const [kind, data] of chunks) {
    view.setUint32(at, data.length);
    const body = png.subarray(at + 4, at + 8 + data.length);
    for (let i = 0; i < 4; ++i) body[i] = kind.charCodeAt(i);
    body.set(data, 4);
    view.setUint32(at + 8 + data.length, crc32(body));
    at += 12 + data.length;
  }
  return png;
}
