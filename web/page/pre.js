// Runs inside the game's program before it starts (--pre-js): storage on IndexedDB, and the
// hook the window backend calls at the end of each frame.
//
// The game keeps its data directory in SQLite files on /data, an IDBFS mount: an in-memory file
// system that IndexedDB holds between visits. IndexedDB gets the files only on FS.syncfs, so the
// file system's writes are watched: a frame that stored something (a best, a counter, a board
// row) is saved once it ends, and whatever is left when the page is hidden or closed.

var Module = typeof Module != "undefined" ? Module : {};

(function () {
  if (typeof window == "undefined") return;
  Module.preRun = Module.preRun || [];
  var dataDir = "/data";
  var dirty = false; // written since the last save began
  var saving = false;
  var again = false; // written while a save ran: one more when it ends
  var saves = 0;

  function save() {
    if (saving) {
      again = true;
      return;
    }
    saving = true;
    dirty = false;
    FS.syncfs(false, function (err) {
      saving = false;
      saves++;
      if (err) console.warn("mervola: could not save to IndexedDB:", err);
      if (Module.onSaved) Module.onSaved(saves);
      if (again) {
        again = false;
        save();
      }
    });
  }

  // Marks the files dirty on every write, truncation, creation, removal or rename in the memory
  // file system (IDBFS keeps its files there).
  function watch(ops, names) {
    names.forEach(function (name) {
      var op = ops[name];
      if (!op) return;
      ops[name] = function () {
        dirty = true;
        return op.apply(this, arguments);
      };
    });
  }

  Module.preRun.push(function () {
    // SDL_Delay would yield to the browser through ASYNCIFY, which only the frame loop's path
    // is built for (see web.cmake): a delay waits in place instead.
    ENV.SDL_EMSCRIPTEN_ASYNCIFY = "0";
    // The page's one video driver, named as a player names one on the desktop: the window
    // backend then takes it as asked for, without looking for a desktop display first.
    ENV.SDL_VIDEODRIVER = "emscripten";
    // The memory file system gives each node copies of its operations, made at its start.
    var ops = MEMFS.ops_table;
    watch(ops.file.stream, ["write", "allocate", "msync"]);
    watch(ops.file.node, ["setattr"]);
    watch(ops.dir.node, ["unlink", "rename", "rmdir", "mknod", "symlink"]);
    FS.mkdir(dataDir);
    FS.mount(IDBFS, {}, dataDir);
    addRunDependency("mervola-storage");
    var load = function () {
      FS.syncfs(true, function (err) {
        if (err) console.warn("mervola: no stored data (IndexedDB):", err);
        dirty = false;
        removeRunDependency("mervola-storage");
      });
    };
    // The page may have opened the database while the program downloaded: taken when it is the
    // one this file system would open (its version and its store), else it opens its own.
    if (!Module.storageOpened) return load();
    Module.storageOpened.then(function (db) {
      if (db && db.version == IDBFS.DB_VERSION && db.objectStoreNames.contains(IDBFS.DB_STORE_NAME))
        IDBFS.dbs[dataDir] = db;
      else if (db)
        db.close();
      load();
    }, load);
  });
  // The page's address may ask for the game's profile (?profile, or ?profile=passes to time the
  // renderer's passes apart), its bot (?autoplay) and a first scene (?scene=0..3).
  var query = new URLSearchParams(location.search);
  var args = ["--data-dir", dataDir];
  if (query.has("profile")) args.push("--profile");
  if (query.has("autoplay")) args.push("--autoplay");
  if (/^[0-3]$/.test(query.get("scene") || "")) args.push("--scene", query.get("scene"));
  Module.arguments = Module.arguments || args;
  Module.preRun.push(function () {
    if (query.get("profile") == "passes") ENV.MERVOLA_PROFILE_PASSES = "1";
  });
  // The profile so far, as the desktop's --profile --summary line ({} without ?profile);
  // `restart` begins a new one. Asked between frames.
  Module.gameProfile = function (restart) {
    return Module.atFrameEnd(function () {
      return JSON.parse(Module.ccall("mervola_profile", "string", ["number"], [restart ? 1 : 0]));
    });
  };

  // Questions for the game (its mervola_* calls) wait for the end of a frame: between frames
  // the game's loop is suspended in the middle of its stack, and is not to be entered then.
  var questions = [];
  Module.atFrameEnd = function (ask) {
    return new Promise(function (resolve, reject) {
      questions.push(function () {
        try {
          resolve(ask());
        } catch (e) {
          reject(e);
        }
      });
    });
  };

  // The page's own profile: the main thread's time in each frame, from the animation frame that
  // resumed the game to the end of its next frame (input, the game's step, gathering and
  // drawing; the GPU's own work runs beside it). This callback is asked for before the game's
  // own, so it runs first.
  var resumedAt = -1;
  var frameMs = [];
  function resumed() {
    resumedAt = performance.now();
  }
  Module.frameProfile = function () {
    var sorted = frameMs.slice().sort(function (a, b) {
      return a - b;
    });
    var at = function (q) {
      return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : 0;
    };
    return { frames: sorted.length, median_ms: at(0.5), p99_ms: at(0.99) };
  };

  var frames = 0;
  Module.frameEnded = function () {
    frames++;
    if (resumedAt >= 0) frameMs.push(performance.now() - resumedAt);
    requestAnimationFrame(resumed);
    if (dirty) save();
    var asked = questions;
    questions = [];
    asked.forEach(function (answer) {
      answer();
    });
    if (Module.onFrame) Module.onFrame(frames);
  };
  Module.saveNow = function () {
    if (dirty || saving) save();
  };
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState == "hidden") Module.saveNow();
  });
  window.addEventListener("pagehide", function () {
    Module.saveNow();
  });
  Module.storageState = function () {
    return { pending: dirty || saving || again, saves: saves };
  };
})();
