// The page around the engine: it starts a run in a fresh instance of the
// compiled module, hands the web screen its canvas, keys and timers, and
// shows how the run ended. Options come as URL parameters (?fast); the
// address's fragment names the landscape on the page (#HH:MM:SS.hh), so that
// a copied address grows it again.
//
// The state a reader (or a test) can watch is data-state on <html>:
// loading, running, waiting (the run waits for a key), ended, refused (bad
// options), unsupported (no WebAssembly); data-exit-code once ended;
// data-drawn, the stage's size (CSS pixels) and the device pixel ratio when
// the canvas was last drawn (800x600@1.5).
(function () {
  "use strict";

  const root = document.documentElement;
  const canvas = document.getElementById("screen");
  const text = document.getElementById("text");
  const message = document.getElementById("message");
  const result = document.getElementById("result");
  const hint = document.getElementById("hint");
  const nameShown = document.getElementById("name");
  const newButton = document.getElementById("new");
  const breakButton = document.getElementById("break");
  const saveButton = document.getElementById("save");
  const shareButton = document.getElementById("share");
  const stage = document.getElementById("stage");
  const context = canvas.getContext("2d", { alpha: false });

  // Times since the page began, in milliseconds: for the curious and the tests.
  const times = { firstPixel: null, waiting: null, ended: null };
  window.landformTimes = times;

  const hints = {  // while loading, the stage's own sign says so
    running: "Growing: press any key or tap the picture to stop it there",
    waiting: "Finished: press any key or tap the picture",
  };
  // A new hint is shown a while, then fades; started from the script, the
  // fading needs no layout of the page first, as a CSS animation restarted
  // would.
  let fading = null;
  function setState(state) {
    root.dataset.state = state;
    breakButton.disabled = state !== "running" && state !== "waiting";
    const words = hints[state] || "";
    if (hint.textContent !== words) {
      hint.textContent = words;
      hint.hidden = words === "";
      if (fading !== null) fading.cancel();
      fading = typeof hint.animate === "function"
        ? hint.animate([{ opacity: 1 }, { opacity: 1, offset: 0.75 }, { opacity: 0 }],
                       { duration: 8000, fill: "forwards" })
        : null;
    }
  }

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

  function refuse(words) {
    say(words);
    result.textContent = "Exit code 2";
    root.dataset.exitCode = "2";
    setState("refused");
  }

  // Options: the program's own, without the dashes: ?fast,
  // ?landscape=HH:MM:SS.hh to grow that landscape again, and ?again=SECONDS
  // for a slideshow. Parameters that are
  // not ours (utm_source, fbclid and the like, which links pick up on their
  // way) are left alone; one that looks like ours is refused, so that a
  // misspelling is never silently a run without the option. Looking like
  // ours: one of our names in another case or with dashes before it, or
  // within one edit (a letter added, dropped or changed, or two swapped) of
  // a name of up to eight letters, two of a longer one.
  const Ours = ["fast", "landscape", "again"];
  const Usage = "The page takes ?fast (draw as fast as the machine goes), " +
    "?landscape=HH:MM:SS.hh or #HH:MM:SS.hh (grow that landscape again) and " +
    "?again=SECONDS (a slideshow).";
  function editDistance(a, b) {  // two letters swapped count as one edit
    const d = Array.from({ length: a.length + 1 }, (_, i) => [i]);
    for (let j = 1; j <= b.length; ++j) d[0][j] = j;
    for (let i = 1; i <= a.length; ++i) {
      for (let j = 1; j <= b.length; ++j) {
        d[i][j] = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
        if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) {
          d[i][j] = Math.min(d[i][j], d[i - 2][j - 2] + 1);
        }
      }
    }
    return d[a.length][b.length];
  }
  function lookingLike(name) {
    const bare = name.replace(/^-+/, "").toLowerCase();
    return Ours.find((known) =>
      editDistance(bare, known) <= (known.length > 8 ? 2 : 1)) || null;
  }
  const options = { fast: false, again: "" };
  for (const [name, value] of new URLSearchParams(location.search)) {
    const shown = `${name}${value === "" ? "" : "=" + value}`;
    if (name === "fast") {
      if (value !== "") {
        refuse(`landform: option 'fast' takes no value (given '${shown}'). ${Usage}`);
        return;
      }
      options.fast = true;
    } else if (name === "landscape") {
      // read from the address at each run (landscapeOfAddress)
    } else if (name === "again") {
      options.again = value;  // the run refuses what is no number of seconds
    } else if (lookingLike(name) !== null) {
      refuse(`landform: unknown option '${shown}' (did you mean '${lookingLike(name)}'?). ${Usage}`);
      return;
    }
  }

  // The landscape ?landscape= names, "" for none.
  function landscapeOption() {
    return new URLSearchParams(location.search).get("landscape") || "";
  }
  // The landscape the address's fragment names, "" for none.
  function landscapeOfFragment() {
    const fragment = location.hash.slice(1);
    try {
      return decodeURIComponent(fragment);
    } catch (error) {
      return fragment;  // not percent-encoded text: the run refuses it as it stands
    }
  }
  // The landscape the address asks for: the one ?landscape= names, else the
  // fragment's (#), else "" (the clock chooses); null, refused, for two names.
  function landscapeOfAddress() {
    const option = landscapeOption();
    const fragment = landscapeOfFragment();
    if (fragment !== "" && option !== "" && fragment !== option) {
      if (run !== null) run.alive = false;
      refuse(`landform: the address names two landscapes, ?landscape=${option} and ` +
             `#${fragment}; give one.`);
      return null;
    }
    return option !== "" ? option : fragment;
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
      compiled.catch(() => { compiled = null; });  // the next run tries again
    }
    return compiled;
  }

  // Keys pressed and not yet taken by the run: KeyboardEvent.code and the
  // modifier bits of web_keys.h.
  const Shift = 1, Control = 2, Alt = 4, CapsLock = 8, NumLock = 16;
  let keys = [];
  let wake = null;  // resolves the run's wait for input
  let woken = false;  // a wake that came while the run was not waiting, for its next wait
  function wakeRun() {
    if (wake !== null) {
      const resolve = wake;
      wake = null;
      resolve();
    } else {
      woken = true;
    }
  }

  let run = null;  // the page side of the current run
  const Ended = {};  // what a run throws to leave: its end, or its abandonment by the page

  // One run: the calls its web screen makes (page_bridge.h).
  function Run(asked, named) {
    this.alive = true;
    this.module = null;
    this.video = 0;
    this.dac = 0;
    this.pictureShown = false;
    this.name = null;      // the landscape's, HH:MM:SS.hh
    this.asked = asked;    // the name the run was started with, "" for the clock's choice
    this.named = named;    // how its name goes into the address: "push", "replace" or ""
  }
  // A run the page has left (for a new landscape) stops at its next call:
  // it draws nothing more and its end is no failure.
  Run.prototype.check = function () {
    if (!this.alive) throw Ended;
  };
  Run.prototype.showMode = function (graphics) {
    this.check();
    message.hidden = true;
    text.hidden = graphics;
    if (graphics) {
      canvas.hidden = false;
    } else {
      text.textContent = "";
      // After a picture the text screen is the notice, beside or under the
      // picture, which stays.
      canvas.hidden = !this.pictureShown;
      text.classList.toggle("notice", this.pictureShown);
      placeNotice();
    }
  };
  // A landscape the clock chose goes into the address, to be copied and
  // shared: a new landscape as a new history entry (Back goes to the one
  // before), the first of a visit in place of the address it came with.
  Run.prototype.landscape = function (name) {
    this.check();
    this.name = name;
    document.title = `Landform ${name}`;
    nameShown.textContent = `Landscape ${name}`;
    shareButton.disabled = false;
    if (this.named !== "") {
      const address = new URL(location.href);
      address.searchParams.delete("landscape");
      address.search = address.search.replace(/=(?=&|$)/g, "");  // ?fast stays ?fast
      address.hash = name;
      if (this.named === "push") {
        history.pushState(null, "", address.href);
      } else {
        history.replaceState(history.state, "", address.href);
      }
    }
  };
  Run.prototype.picture = function (video, dac) {
    this.video = video;
    this.dac = dac;
  };
  // The canvas has one pixel for each device pixel of its box, and its box
  // lies on whole device pixels: it starts at the stage's corner, and its
  // CSS size is a whole number of CSS pixels (a box of fractional CSS size
  // is scaled again by Chromium, though it spans whole device pixels), so
  // that the browser never scales the picture again.
  Run.prototype.canvasSize = function () {
    this.check();
    let { width, height } = canvasPixels();
    width = Math.max(1, Math.min(0x7FFF, width));
    height = Math.max(1, Math.min(0xFFFF, height));
    if (canvas.width !== width || canvas.height !== height) {
      const ratio = window.devicePixelRatio || 1;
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
    root.dataset.drawn = `${stage.clientWidth}x${stage.clientHeight}@${window.devicePixelRatio}`;
    checkSizeSoon();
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
    if (keys.length > 0 || woken) {
      woken = false;
      return Promise.resolve();
    }
    setState("waiting");
    if (times.waiting === null) times.waiting = performance.now();
    return new Promise((resolve) => {
      wake = () => {
        if (this.alive) {
          if (keys.length > 0) setState("running");  // a new size is drawn within the wait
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
  Run.prototype.refuse = function (words) {
    if (this.alive) {
      this.alive = false;
      refuse(words);
    }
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
      newButton.focus();
    }
    throw Ended;
  };

  function failed(error) {
    say(`Landform could not run: ${error && error.message ? error.message : error}`);
    result.textContent = "";
    setState("failed");
  }

  // named: how the run's name goes into the address (Run.named).
  function start(landscape, named) {
    if (run !== null) run.alive = false;  // an abandoned run stops at its next call
    keys = [];
    wake = null;
    woken = false;
    const current = new Run(landscape, landscape === "" ? named : "");
    run = current;
    // What the run ends in is for the page to show only while it is the page's run.
    const ofCurrent = (error) => { if (current === run && error !== Ended) failed(error); };
    result.textContent = "";
    delete root.dataset.exitCode;
    saveButton.disabled = true;
    shareButton.disabled = landscape === "";
    nameShown.textContent = landscape === "" ? "" : `Landscape ${landscape}`;
    text.hidden = true;
    text.classList.remove("notice");
    message.hidden = true;
    setState("loading");
    compiledModule().then((module) => {
      if (!current.alive) return null;
      return Landform({
        page: current,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module), ofCurrent);
          return {};
        },
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
      });
    }).then((instance) => {
      if (instance === null || !current.alive) return;
      current.module = instance;
      setState("running");
      canvas.focus();
      // The name's length in UTF-8 goes too: a NUL in it is no end of it.
      const ran = instance.ccall("landform_run", null, ["number", "string", "number", "string"],
                                [options.fast ? 1 : 0, landscape,
                                 new TextEncoder().encode(landscape).length, options.again],
                                { async: true });
      return Promise.resolve(ran).then(() => ofCurrent(new Error("the run came back")));
    }).catch(ofCurrent);
  }

  // The canvas's size in device pixels for the stage's box: as large as
  // fits, in a whole number of steps, a step being the fewest device pixels
  // that make a whole number of CSS pixels (2 at a ratio of 2, 5 at 1.25,
  // 21 at 2.625).
  function canvasPixels() {
    const ratio = window.devicePixelRatio || 1;
    let step = 1;
    while (step < 64 && Math.abs(step / ratio - Math.round(step / ratio)) > 1e-6) ++step;
    if (step === 64) step = 1;  // no such step: whole device pixels, whatever the CSS size
    const box = stage.getBoundingClientRect();
    const fit = (length) => Math.max(step, Math.floor(length * ratio / step + 1e-6) * step);
    return { width: fit(box.width), height: fit(box.height) };
  }
  const sizes = new ResizeObserver(() => {
    placeNotice();
    wakeRun();  // a new size is drawn at once, even while the run waits
  });
  sizes.observe(stage);
  // A size may change without a new box for the observer (a ratio's
  // change comes after its size's, in some browsers): at the next frame after
  // a drawing the canvas is checked against its box and drawn again if they
  // differ.
  let sizeCheck = 0;
  function checkSizeSoon() {
    if (sizeCheck !== 0) return;
    sizeCheck = requestAnimationFrame(() => {
      sizeCheck = 0;
      const { width, height } = canvasPixels();
      if (canvas.width !== width || canvas.height !== height) wakeRun();
    });
  }
  // A new ratio of device pixels to CSS pixels (a zoom, a move to another
  // screen) may leave the CSS box as it is: the run draws again all the same.
  // Some browsers (Chromium, when the ratio is emulated) tell a media query
  // of a new ratio only with a new size: the ratio is also looked at twice
  // a second.
  let ratioWatched = 0;
  function watchRatio() {
    ratioWatched = window.devicePixelRatio;
    const ratio = window.matchMedia(`(resolution: ${ratioWatched}dppx)`);
    ratio.addEventListener("change", () => { watchRatio(); wakeRun(); }, { once: true });
  }
  watchRatio();
  setInterval(() => { if (window.devicePixelRatio !== ratioWatched) { watchRatio(); wakeRun(); } }, 500);

  // The notice after the picture: beside it where the stage is wider than
  // the picture by room enough, else under it, over the picture's lower part
  // if there is no room below.
  function placeNotice() {
    if (!text.classList.contains("notice")) return;
    const width = stage.clientWidth, height = stage.clientHeight;
    const pictureWidth = Math.min(width, height * 4 / 3), pictureHeight = Math.min(height, width * 3 / 4);
    const side = (width - pictureWidth) / 2, below = (height - pictureHeight) / 2;
    if (side >= 220) {
      Object.assign(text.style, { width: `${side}px`, height: "100%", maxHeight: "" });
    } else {
      Object.assign(text.style, { width: "100%", height: "", maxHeight: `${Math.max(below, height * 0.45)}px` });
    }
  }

  function modifiersOf(event) {
    return (event.shiftKey ? Shift : 0) | (event.ctrlKey ? Control : 0) | (event.altKey ? Alt : 0) |
      (event.getModifierState && event.getModifierState("CapsLock") ? CapsLock : 0) |
      (event.getModifierState && event.getModifierState("NumLock") ? NumLock : 0);
  }

  function running() { return run !== null && run.alive && run.module !== null; }
  function give(code, modifiers) {
    if (!running()) return;
    keys.push({ code, modifiers });
    wakeRun();
  }

  // The browser's own keys, which stay its own: moving the focus, the
  // address, reload, tabs, find, bookmark, zoom, history, full screen and
  // its tools (Cmd with anything, on a Mac).
  const BrowserWithControl = new Set(["KeyL", "KeyR", "KeyT", "KeyW", "KeyF", "KeyD", "KeyN",
    "Equal", "Minus", "Digit0", "NumpadAdd", "NumpadSubtract", "Numpad0", "Tab", "PageUp", "PageDown"]);
  const Arrows = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"]);
  function browsersOwn(event) {
    if (event.metaKey || ["F5", "F11", "F12"].includes(event.code)) return true;
    if (event.code === "Tab" && !event.ctrlKey && !event.altKey) return true;
    if (event.ctrlKey && !event.altKey) {
      return BrowserWithControl.has(event.code) ||
        (event.shiftKey && ["KeyI", "KeyJ"].includes(event.code));  // the browser's tools
    }
    return event.altKey && !event.ctrlKey && Arrows.has(event.code);
  }
  // Keys are the run's when the picture (or nothing) has the focus; a key
  // aimed at a button is the button's.
  function aimedAtPicture(event) {
    return event.target === canvas || event.target === document.body || event.target === root;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.body.requestFullscreen) {
      document.body.requestFullscreen().catch(() => {});
    }
  }

  window.addEventListener("keydown", (event) => {
    if ((event.code === "Enter" || event.code === "NumpadEnter") && event.altKey && !event.ctrlKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (event.code === "Escape" && document.fullscreenElement) {
      event.preventDefault();
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (!running() || browsersOwn(event) || !aimedAtPicture(event)) return;
    event.preventDefault();
    give(event.code, modifiersOf(event));
  });
  // A click or a tap is a key (Space) for those without a keyboard.
  canvas.addEventListener("pointerdown", (event) => {
    showControls();
    if (!running()) return;
    event.preventDefault();
    canvas.focus();
    give("Space", 0);
  });
  // Ctrl-Break for those without a keyboard (Ctrl+Pause).
  breakButton.addEventListener("click", () => {
    give("Pause", Control);
    canvas.focus();
  });

  // In full screen the controls come over the picture for a while after
  // the pointer moves or the picture is tapped.
  let controlsTimer = 0;
  function showControls() {
    if (!document.fullscreenElement) return;
    document.body.classList.add("controls");
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(() => document.body.classList.remove("controls"), 3000);
  }
  document.addEventListener("pointermove", showControls);
  document.addEventListener("fullscreenchange", () => {
    document.body.classList.remove("controls");
    if (document.fullscreenElement) showControls();
  });

  // "Save picture": the picture as the window's PrtSc saves it.
  saveButton.addEventListener("click", () => {
    if (run === null || run.module === null || !run.pictureShown) return;
    const heap = run.module.HEAPU8;
    const name = run.name;
    const when = new Date();
    LandformPng(heap.slice(run.video, run.video + 64000), heap.slice(run.dac, run.dac + 768), name)
      .then((png) => {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([png], { type: "image/png" }));
        link.download = pictureName(name, when);
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      });
    if (running()) canvas.focus();
  });
  // "Share": the address that grows this landscape, by the system's own
  // sharing where the browser has it, else copied.
  shareButton.addEventListener("click", () => {
    const name = run === null ? "" : (run.name || run.asked);
    if (name === "") return;
    const address = new URL(location.href);
    address.hash = name;
    const url = address.href;
    const copy = () => {
      const copied = navigator.clipboard ? navigator.clipboard.writeText(url) : Promise.reject(new Error());
      return copied.then(() => { result.textContent = "Address copied"; },
                         () => { result.textContent = url; });
    };
    if (navigator.share) {
      navigator.share({ title: `Landform ${name}`, url })
        .catch((error) => (error && error.name === "AbortError" ? null : copy()));
    } else {
      copy();
    }
  });
  // A new landscape is the clock's choice, a new entry in the history.
  newButton.addEventListener("click", () => { start("", "push"); });
  // A name typed into the address's fragment, or the history's Back and
  // Forward, grow the landscape the address names.
  function followAddress() {
    const wanted = landscapeOfAddress();
    if (wanted === null || wanted === "" || (run !== null && (wanted === run.name || wanted === run.asked))) return;
    start(wanted, "");
  }
  window.addEventListener("hashchange", followAddress);
  window.addEventListener("popstate", followAddress);
  document.getElementById("fullscreen").addEventListener("click", () => {
    toggleFullscreen();
    if (running()) canvas.focus();
  });

  // As the window names it: landform-12-34-56-78-YYYYMMDD-HHMMSS.png.
  function pictureName(landscape, when) {
    const two = (n) => String(n).padStart(2, "0");
    const named = landscape === null ? "" : `${landscape.replace(/[:.]/g, "-")}-`;
    return `landform-${named}${when.getFullYear()}${two(when.getMonth() + 1)}${two(when.getDate())}-` +
      `${two(when.getHours())}${two(when.getMinutes())}${two(when.getSeconds())}.png`;
  }

  const landscape = landscapeOfAddress();
  if (landscape !== null) start(landscape, "replace");

  // A copy of the page for the next visit without a network (landform-sw.js).
  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("landform-sw.js").catch(() => {});
  }
})();

// The picture as a PNG: 8-bit paletted with the DAC's exact colours, each
// pixel 5 wide and 6 high (1600 x 1200, the picture's 4:3 shape), as the
// window saves it, with the landscape's name in a text chunk (Landscape)
// before the image data. The image data is deflated by the browser's own
// compressor (CompressionStream's "deflate" is a zlib stream, what a PNG
// holds), about as small as the window's; a browser without one gets stored
// blocks, the same pixels in about 1.9 MB. A promise of the file's bytes.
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

  // zlib without compression: header, stored blocks of at most 65,535
  // bytes, Adler-32.
  function stored() {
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
    return zlib;
  }
  function deflated() {
    if (typeof CompressionStream !== "function") return Promise.resolve(stored());
    const stream = new Blob([raw]).stream().pipeThrough(new CompressionStream("deflate"));
    return new Response(stream).arrayBuffer().then((bytes) => new Uint8Array(bytes), stored);
  }

  const palette = new Uint8Array(768);
  for (let i = 0; i < 768; ++i) palette[i] = Math.floor(((dac[i] & 0x3F) * 255 + 31) / 63);
  const header = new Uint8Array(13);
  new DataView(header.buffer).setUint32(0, Width);
  new DataView(header.buffer).setUint32(4, Height);
  header.set([8, 3, 0, 0, 0], 8);  // 8 bits, paletted, deflate, no filter choice, no interlace

  return deflated().then((zlib) => {
    const chunks = [["IHDR", header], ["PLTE", palette]];
    if (landscape) {
      chunks.push(["tEXt", new Uint8Array([..."Landscape\0" + landscape].map((c) => c.charCodeAt(0)))]);
    }
    chunks.push(["IDAT", zlib], ["IEND", new Uint8Array(0)]);
    const size = 8 + chunks.reduce((sum, [, data]) => sum + 12 + data.length, 0);
    const png = new Uint8Array(size);
    png.set([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
    const view = new DataView(png.buffer);
    let at = 8;
    for (const [kind, data] of chunks) {
      view.setUint32(at, data.length);
      const body = png.subarray(at + 4, at + 8 + data.length);
      for (let i = 0; i < 4; ++i) body[i] = kind.charCodeAt(i);
      body.set(data, 4);
      view.setUint32(at + 8 + data.length, crc32(body));
      at += 12 + data.length;
    }
    return png;
  });
}
