// The page around the game: downloads the program and its fonts with a progress bar, starts it
// on the canvas, and adds what a phone needs (no page gestures, sound on the first touch, full
// screen, landscape). The game itself is mervola-web.js (built from the desktop game's sources).
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const bar = document.querySelector("#bar div");
  const status = document.getElementById("status");
  const fullscreen = document.getElementById("fullscreen");
  const turn = document.getElementById("turn");

  function fail(text) {
    status.textContent = text;
    bar.style.background = "#d9534f";
    loading.style.display = "flex";
    console.error("mervola: " + text);
  }

  // The game runs on the page's own thread alone: it needs no shared memory, so any server will
  // do, with no cross-origin isolation headers.
  window.mervolaThreads = "none";
  console.log("mervola: threads: none (the game runs on the page's thread; cross-origin " +
              "isolated: " + Boolean(self.crossOriginIsolated) + ")");

  // No page scroll, zoom or long-press menu: the first finger is the blade.
  const stop = (e) => e.preventDefault();
  for (const type of ["touchmove", "gesturestart", "gesturechange", "dblclick", "contextmenu"])
    document.addEventListener(type, stop, { passive: false });
  document.addEventListener("touchstart", (e) => {
    if (e.target === canvas) e.preventDefault();
  }, { passive: false });

  // Browsers hold sound until a gesture: the first touch, click or key starts it.
  function startSound() {
    const sdl = window.Module && Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state != "running") sdl.audioContext.resume();
  }
  for (const type of ["touchend", "mousedown", "keydown", "pointerdown"])
    document.addEventListener(type, startSound, { capture: true });
  if (document.fullscreenEnabled || document.webkitFullscreenEnabled) {
    fullscreen.style.display = "block";
    fullscreen.addEventListener("click", async () => {
      startSound();
      const root = document.documentElement;
      try {
        if (document.fullscreenElement) {
          await document.exitFullscreen();
          return;
        }
        await (root.requestFullscreen ? root.requestFullscreen({ navigationUI: "hide" })
                                      : root.webkitRequestFullscreen());
        // In full screen a phone can be held in landscape by the page itself.
        if (screen.orientation && screen.orientation.lock)
          await screen.orientation.lock("landscape").catch(() => {});
      } catch (e) {
        console.warn("mervola: no full screen:", e);
      }
      canvas.focus();
    });
  }

  // Each download's progress: [bytes done, bytes in all].
  const progress = [];
  function show() {
    let done = 0, total = 0;
    for (const [d, t] of progress) {
      done += d;
      total += t;
    }
    const share = total ? done / total : 0;
    bar.style.width = (100 * share).toFixed(1) + "%";
    status.textContent = "Loading… " + (done / 1048576).toFixed(1) + " MB";
  }
  // Fetches `url` with its progress in `progress[i]` (bytes done, bytes in all). The body goes
  // to its reader as the browser received it; the progress counts a copy of it (a clone shares
  // the bytes), so no script runs in the way of each piece. A body served as another type is
  // given as `type`.
  async function watched(url, i, guess, type) {
    progress[i] = [0, guess];
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status);
    // Served compressed, the length is not the body's: the guess stands in until the end.
    const length = Number(response.headers.get("Content-Length")) || 0;
    const encoded = response.headers.get("Content-Encoding");
    if (length && !encoded) progress[i][1] = length;
    const reader = response.clone().body.getReader();
    (async () => {
      let got = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        got += value.length;
        progress[i][0] = got;
        progress[i][1] = Math.max(progress[i][1], got);
        show();
      }
      progress[i][1] = got;
      show();
      step(url + " downloaded");
    })().catch(() => {});
    if ((response.headers.get("Content-Type") || "").split(";")[0].trim() == type) return response;
    return new Response(response.body, { headers: { "Content-Type": type } });
  }

  const started = performance.now();
  // The steps of the start-up, each in ms from the navigation's start (bench/web-first-frame
  // prints them).
  const steps = (window.mervolaStartup = {});
  const step = (name) => (steps[name] = Math.round(performance.now()));
  let lastLine = ""; // the game's last line on its error stream
  window.mervolaFrames = 0;
  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.warn(text);
      lastLine = text;
    },
    // The fonts' data is fetched by the program's own loader, which reports it here.
    setStatus: (text) => {
      const m = /\((\d+)\/(\d+)\)/.exec(text);
      if (m) {
        progress[1] = [Number(m[1]), Number(m[2])];
        show();
      }
    },
    onFrame: (frames) => {
      window.mervolaFrames = frames;
      if (frames == 1) {
        // From the navigation's start (performance.now()'s origin), and from this script's.
        window.mervolaFirstFrameAt = performance.now();
        step("first frame");
        window.mervolaFirstFrameMs = window.mervolaFirstFrameAt - started;
        loading.style.display = "none";
        turn.classList.add("ready");
        canvas.focus();
        console.log("mervola: first frame after " + window.mervolaFirstFrameMs.toFixed(0) + " ms");
      }
    },
    onAbort: (what) => fail("The game stopped: " + what),
    // The game's run ended (it has no Quit in the page: only a failure ends it). Its last line
    // says why; a reload starts it again.
    onGameEnded: (code) => {
      window.mervolaEnded = code;
      fail("The game has ended" + (lastLine ? ": " + lastLine.replace(/^mervola: /, "") : "") +
           ". Reload the page to play again.");
    },
  };

  // The program is compiled while it downloads (streamed, whatever type the server gives it),
  // and instantiated once its script, loaded beside it, asks; the script fetches the fonts.
  progress[1] = [0, 8e4];
  const wasm = watched("mervola-web.wasm", 0, 4e6, "application/wasm");
  // The game's storage is opened while the program downloads, as the program's file system
  // (emscripten's IDBFS) opens it: database "/data", version 21, one store of files indexed by
  // their time. The program takes it when it is that one (web/page/pre.js).
  Module.storageOpened = new Promise((resolve) => {
    const open = indexedDB.open("/data", 21);
    open.onupgradeneeded = () => {
      const files = open.result.objectStoreNames.contains("FILE_DATA")
        ? open.transaction.objectStore("FILE_DATA")
        : open.result.createObjectStore("FILE_DATA");
      if (!files.indexNames.contains("timestamp"))
        files.createIndex("timestamp", "timestamp", { unique: false });
    };
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => resolve(null);
    open.onblocked = () => resolve(null);
  }).catch(() => null);
  const compiled = WebAssembly.compileStreaming
    ? wasm.then((r) => WebAssembly.compileStreaming(r))
    : wasm.then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));
  compiled.then(() => {
    step("compiled");
    status.textContent = "Starting…";
  }, () => {});
  Module.instantiateWasm = (imports, receive) => {
    step("script ran");
    compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => {
      step("instantiated");
      receive(instance, module);
    })).catch((e) => fail("Could not start the game: " + e.message));
    return {};
  };
  Module.onRuntimeInitialized = () => step("main");
  const script = document.createElement("script");
  script.src = "mervola-web.js";
  script.onerror = () => fail("mervola-web.js did not load");
  document.body.appendChild(script);
  compiled.catch((e) => fail("Could not load the game: " + e.message));
})();
