// The page in a real browser: Debian's chromium, headless, WebGL 2 on SwiftShader, driven by
// puppeteer-core. Each step reads the game's own state (the page's mervola_* calls), not a
// picture:
//   1. the page loads and the menu draws; a real touch cuts the start fruit; the mouse cuts
//      Classic; strokes aimed at the fruit the game reports play until the score is above 0;
//   2. once that best is saved, the browser is killed (no unload, no pagehide), started again on
//      the same profile, and the menu finds the best stored;
//   3. screenshots of the menu and of play at 1280x720 and at a phone's 844x390;
//   4. the sound is held until the first touch, which starts it (headless chromium plays sound
//      at once; the page is given a phone browser's AudioContext, resumed only in a gesture);
//      the full-screen button takes the page to full screen and back; a tap turns the menu's
//      vibration switch off, and a bomb hit in Arcade then calls no navigator.vibrate (stubbed
//      to record its calls), while on a page opened on ?scene=2 (the switch on) it does;
//   5. a damaged settings file in IndexedDB is set aside with a line, and the menu shows;
//   6. a data directory that cannot be used at all leaves a visit that keeps nothing, with a
//      line, and the menu shows;
//   7. a Classic game played in the page to its end is kept as a replay, which the desktop
//      build (build/mervola, headless) plays back to the same score.
//
//   node web/test/browser_test.mjs     (make web-test; needs make web first)
// CHROMIUM names another browser binary; MERVOLA_WEB_SHOTS another folder for the screenshots.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const site = path.join(root, "build-web");
const shots = process.env.MERVOLA_WEB_SHOTS || path.join(site, "shots");
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "mervola-browser-"));
fs.mkdirSync(shots, { recursive: true });

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) {
    passed++;
    console.log("ok: " + what);
  } else {
    failed++;
    console.log("FAILED: " + what);
  }
  return ok;
}

// The page's server, on a free port.
const server = spawn("python3", [path.join(root, "web/serve.py"), "--port", "0", site],
                     { stdio: ["ignore", "pipe", "inherit"] });
const origin = await new Promise((resolve, reject) => {
  server.stdout.on("data", (d) => {
    const m = /on (http:\/\/[^ ]+?)\/?\s*$/m.exec(String(d));
    if (m) resolve(m[1]);
  });
  server.on("exit", (code) => reject(new Error("the server stopped: " + code)));
});

function launch() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
           "--ignore-gpu-blocklist",
           // as a browser on a phone or a desktop holds sound: until the page's first gesture
           "--autoplay-policy=user-gesture-required"],
  });
}

async function open(browser, viewport) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  page.on("console", (m) => {
    if (m.type() == "error") console.log("console: " + m.text());
  });
  await page.setViewport(viewport);
  await stubPage(page);
  await page.goto(origin + "/");
  return page;
}

// What headless chromium lacks, as a phone's browser has it: sound held until a gesture, and a
// Vibration API (recording its calls in window.vibrations).
async function stubPage(page) {
  await page.evaluateOnNewDocument(() => {
    // Headless chromium lets any page play sound; a phone's or a desktop's browser holds a
    // page's AudioContext until a gesture, and refuses to resume it outside one.
    const Context = window.AudioContext;
    window.AudioContext = window.webkitAudioContext = class extends Context {
      constructor(...args) {
        super(...args);
        this.suspend();
      }
      resume() {
        return navigator.userActivation.isActive ? super.resume() : Promise.resolve();
      }
    };
    // The Vibration API, recorded: headless chromium has no vibrator to ask.
    window.vibrations = [];
    navigator.vibrate = (pattern) => {
      window.vibrations.push(pattern);
      return true;
    };
  });
}

const summary = (page) =>
  page.evaluate(() => Module.atFrameEnd(() =>
    JSON.parse(Module.ccall("mervola_summary", "string", [], []))));
// What the game shows: its drawable's size, where `name` is, where the uncut fruit are; in the
// page's CSS pixels, origin top-left.
async function look(page, name = "") {
  return page.evaluate(async (name) => {
    const r = await Module.atFrameEnd(() =>
      JSON.parse(Module.ccall("mervola_look", "string", ["string"], [name])));
    if (!r.size) return null;
    const sx = innerWidth / r.size[0], sy = innerHeight / r.size[1];
    const css = (q) => q && { x: q[0] * sx, y: innerHeight - q[1] * sy };
    return { at: css(r.at), fruit: r.fruit.map(css), bombs: r.bombs.map(css), vibrate: r.vibrate };
  }, name);
}
const frames = (page, n) =>
  page.evaluate((n) => new Promise((resolve) => {
    const step = () => (--n <= 0 ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
async function until(what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    try {
      // A question put to the page waits for the end of a frame: a page that draws none would
      // keep it waiting past the deadline, so the deadline ends the wait too.
      const asked = Promise.resolve().then(test);
      asked.catch(() => {}); // left waiting when the page is closed under it
      let timer;
      const late = new Promise((resolve) => {
        timer = setTimeout(resolve, Math.max(0, end - Date.now()));
      });
      const v = await Promise.race([asked, late]).finally(() => clearTimeout(timer));
      if (v) return v;
    } catch (e) {
      // not ready yet (the program still loading)
    }
    if (Date.now() > end) return check(false, what + " (within " + seconds + " s)");
    await new Promise((r) => setTimeout(r, 100));
  }
}

// A stroke through `at`, a frame per step: a real touch (CDP touch events) or the mouse.
async function touchStroke(page, cdp, at, half = 110) {
  const point = (x) => [{ x: at.x + x, y: at.y, id: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(-half) });
  await frames(page, 1);
  for (let i = 1; i <= 8; i++) {
    await cdp.send("Input.dispatchTouchEvent",
                   { type: "touchMove", touchPoints: point(-half + (2 * half * i) / 8) });
    await frames(page, 1);
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await frames(page, 2);
}
async function mouseStroke(page, at, half = 110) {
  await page.mouse.move(at.x - half, at.y);
  await page.mouse.down();
  await frames(page, 1);
  for (let i = 1; i <= 8; i++) {
    await page.mouse.move(at.x - half + (2 * half * i) / 8, at.y);
    await frames(page, 1);
  }
  await page.mouse.up();
  await frames(page, 2);
}

async function tap(page, cdp, at) {
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ ...at, id: 1 }] });
  await frames(page, 2);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await frames(page, 2);
}

// Waits in Arcade (where missed fruit cost nothing) for a bomb on screen, then strokes a touch
// across it, following it as it flies, until one is hit. Returns what navigator.vibrate was
// asked since the page opened, or null when no bomb was hit in time.
async function cutBomb(page, cdp) {
  const bombOnScreen = async () =>
    (await look(page))?.bombs.find((b) => b.y > 0 && b.y < innerHeightOf(page));
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    const s = await summary(page);
    if (s.bomb_hits > 0) {
      await frames(page, 10);
      return page.evaluate(() => window.vibrations);
    }
    let bomb = await bombOnScreen();
    if (!bomb) {
      await frames(page, 5);
      continue;
    }
    const touch = (type, x) =>
      cdp.send("Input.dispatchTouchEvent", { type, touchPoints: [{ x, y: bomb.y, id: 1 }] });
    await touch("touchStart", bomb.x - 120);
    await frames(page, 1);
    for (let i = 1; i <= 6; i++) {
      bomb = (await bombOnScreen()) || bomb;
      await touch("touchMove", bomb.x - 120 + (240 * i) / 6);
      await frames(page, 1);
    }
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await frames(page, 2);
  }
  return null;
}

// From the menu into a mode: the start fruit by a real touch, the mode's by the mouse or a touch.
// On the page's first gesture, the sound must have been held until that touch started it.
const modes = { 1: ["Classic", "classicMoving"], 2: ["Arcade", "arcadeMoving"] };
async function startMode(page, cdp, size, scene, byTouch, firstGesture) {
  const [title, fruit] = modes[scene];
  const start = await until(size + ": the menu shows the start fruit",
                            async () => (await look(page, "start"))?.at, 60);
  if (!start) return false;
  await page.screenshot({ path: path.join(shots, `menu-${size}.png`) });
  const sound = () => page.evaluate(() => Module.SDL2?.audioContext?.state ?? "none");
  const held = await sound();
  await touchStroke(page, cdp, start);
  if (firstGesture)
    await until(`${size}: the sound is held until the first touch, which starts it (was ${held})`,
                async () => held == "suspended" && await sound() == "running", 5) &&
      check(true, size + ": the sound was held until the first touch, which started it");
  const classic = await until(size + ": a touch through the start fruit opens the mode screen",
                              async () => (await look(page, fruit))?.at, 10);
  if (!classic) return false;
  check(true, size + ": a touch cut the start fruit");
  await frames(page, 60); // the mode fruit settle in
  const at = (await look(page, fruit)).at;
  if (byTouch) await touchStroke(page, cdp, at);
  else await mouseStroke(page, at);
  const how = byTouch ? "a touch" : "the mouse";
  return until(`${size}: ${how} through ${title} starts a ${title} game`,
               async () => (await summary(page)).scene == scene, 15) &&
         check(true, `${size}: ${how} chose ${title}`);
}

// Strokes through the fruit the game reports, until the score is above 0.
async function scoreSome(page) {
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    const s = await summary(page);
    if (s.Score > 0) return s;
    const seen = await look(page);
    const target = seen && seen.fruit.find((f) => f.y > 60 && f.y < innerHeightOf(page) - 20);
    if (target) await mouseStroke(page, target, 90);
    else await frames(page, 2);
  }
  return null;
}
const heights = new Map();
const innerHeightOf = (page) => heights.get(page) ?? 720;

let browser = await launch();
let code = 0;
try {
  // 1. Desktop size: touch and mouse into Classic, then points.
  const page = await open(browser, { width: 1280, height: 720, hasTouch: true });
  heights.set(page, 720);
  const cdp = await page.createCDPSession();
  const loaded = Date.now();
  if (await startMode(page, cdp, "1280x720", 1, false, true)) {
    console.log("menu to play took " + ((Date.now() - loaded) / 1000).toFixed(1) + " s; first " +
                "frame after " + (await page.evaluate(() => window.mervolaFirstFrameMs)).toFixed(0) +
                " ms; threads: " + (await page.evaluate(() => window.mervolaThreads)));
    // web/serve.py sends no cross-origin isolation headers: the game plays without them, on the
    // page's own thread, and the page says so.
    check(await page.evaluate(() => window.mervolaThreads == "none" && !self.crossOriginIsolated),
          "the game plays on the page's own thread, on a page that is not cross-origin isolated");
    const scored = await scoreSome(page);
    if (check(scored, "strokes through the fruit score points (score " + scored?.Score + ")")) {
      await page.screenshot({ path: path.join(shots, "play-1280x720.png") });
      // Full screen from the page's button, and back.
      await page.click("#fullscreen");
      if (await until("the full-screen button takes the page to full screen",
                      () => page.evaluate(() => document.fullscreenElement != null), 5)) {
        await page.click("#fullscreen");
        await until("the full-screen button leaves full screen",
                    () => page.evaluate(() => document.fullscreenElement == null), 5) &&
          check(true, "the full-screen button entered and left full screen");
      }
      const profile = await page.evaluate(() => Module.frameProfile());
      console.log(`frame time on the main thread, 1280x720: median ${profile.median_ms.toFixed(1)}` +
                  ` ms, p99 ${profile.p99_ms.toFixed(1)} ms over ${profile.frames} frames`);
      // 2. The best is stored as it is beaten, and the page saves it when that frame ends; once
      // nothing written is left unsaved, the browser is killed.
      const best = await until("the new best is stored", async () => {
        const s = await summary(page);
        return s.best > 0 && s.best;
      }, 10);
      const saved = best && await until("the page saves the best to IndexedDB", () =>
        page.evaluate(() => !Module.storageState().pending), 10);
      if (best && saved) {
        browser.process().kill("SIGKILL");
        await new Promise((r) => browser.process().once("exit", r));
        browser = await launch();
        // 3. A phone held sideways: the best is there, and touch alone plays.
        const phone = await open(browser, { width: 844, height: 390, hasTouch: true,
                                            isMobile: true, deviceScaleFactor: 2 });
        heights.set(phone, 390);
        const again = await until("the reopened page shows the menu",
                                  async () => (await look(phone, "start"))?.at, 60);
        if (again) {
          const s = await summary(phone);
          check(s.best == best, `the best survives a killed browser (${s.best}, was ${best})`);
          const pcdp = await phone.createCDPSession();
          // The menu's vibration switch, turned off by a tap.
          const vibrateButton = (await look(phone, "VibrateButton"))?.at;
          if (check(vibrateButton, "844x390: the menu shows the vibration switch")) {
            await tap(phone, pcdp, vibrateButton);
            await until("844x390: a tap on the switch turns vibration off",
                        async () => (await look(phone))?.vibrate === false, 5);
          }
          if (await startMode(phone, pcdp, "844x390", 2, true, false)) {
            // Play shows once the first fruit are up.
            await until("844x390: fruit are thrown in play",
                        async () => (await look(phone))?.fruit.length > 1, 20);
            await phone.screenshot({ path: path.join(shots, "play-844x390.png") });
            const buzzed = await cutBomb(phone, pcdp);
            check(buzzed && buzzed.length == 0, "844x390: a hit bomb does not vibrate once the " +
                  "switch is off (" + JSON.stringify(buzzed) + ")");
          }
          // 4. A page that starts in Arcade (?scene=2), its vibration switch on as every
          // visit's is at first: a hit bomb vibrates through the Vibration API.
          const arcade = await browser.newPage();
          await phone.close();
          heights.set(arcade, 390);
          await arcade.setViewport({ width: 844, height: 390, hasTouch: true, isMobile: true,
                                     deviceScaleFactor: 2 });
          await stubPage(arcade);
          await arcade.goto(origin + "/?scene=2");
          const acdp = await arcade.createCDPSession();
          if (await until("a page opened on ?scene=2 starts in Arcade",
                          async () => (await summary(arcade)).scene == 2, 60)) {
            const buzzed = await cutBomb(arcade, acdp);
            check(buzzed?.length > 0, "a hit bomb vibrates through navigator.vibrate while " +
                  "the switch is on (" + JSON.stringify(buzzed) + ")");
          }
          // 5. A damaged settings file in IndexedDB: the game sets it aside and starts afresh,
          // with one line, as the desktop game does, and the page plays on.
          await arcade.close();
          const raw = await browser.newPage();
          await raw.goto(origin + "/page.js"); // the page's origin, without the game running
          await raw.evaluate(() => new Promise((resolve, reject) => {
            const open = indexedDB.open("/data");
            open.onerror = () => reject(open.error);
            open.onsuccess = () => {
              const tx = open.result.transaction("FILE_DATA", "readwrite");
              const junk = new TextEncoder().encode("this is not a database ".repeat(200));
              tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100644,
                                                contents: junk }, "/data/settings.db");
              tx.oncomplete = resolve;
              tx.onerror = () => reject(tx.error);
            };
          }));
          await raw.close();
          const damaged = await browser.newPage();
          const lines = [];
          damaged.on("console", (m) => lines.push(m.text()));
          await damaged.setViewport({ width: 844, height: 390 });
          await damaged.goto(origin + "/");
          if (await until("with a damaged settings file the menu still shows",
                          async () => (await look(damaged, "start"))?.at, 60))
            check(lines.some((l) => /settings file .* is damaged/.test(l)) &&
                  !(await damaged.evaluate(() => window.mervolaEnded != null)),
                  "a damaged settings file is set aside with one line and the game plays on (" +
                  lines.filter((l) => /mervola:/.test(l)).join(" | ") + ")");
        }
      }
    }
  }

  // 6. A data directory the stores cannot use at all (settings.db is a directory, in a browser
  // context of its own): the visit keeps nothing, says so in one line, and the menu plays.
  const unusable = await browser.createBrowserContext();
  const setup = await unusable.newPage();
  await setup.goto(origin + "/page.js"); // the page's origin, without the game running
  await setup.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open("/data", 21); // as the page's file system makes it
    open.onupgradeneeded = () =>
      open.result.createObjectStore("FILE_DATA").createIndex("timestamp", "timestamp",
                                                             { unique: false });
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction("FILE_DATA", "readwrite");
      tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o40755 },
                                      "/data/settings.db");
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    };
  }));
  await setup.close();
  const keepsNothing = await unusable.newPage();
  const lines = [];
  keepsNothing.on("console", (m) => lines.push(m.text()));
  await keepsNothing.setViewport({ width: 844, height: 390 });
  await keepsNothing.goto(origin + "/");
  if (await until("with an unusable data directory the menu still shows",
                  async () => (await look(keepsNothing, "start"))?.at, 60))
    check(lines.some((l) => /settings\.db.*it is a directory; nothing is kept this visit/.test(l)) &&
          !(await keepsNothing.evaluate(() => window.mervolaEnded != null)),
          "an unusable data directory leaves a visit that keeps nothing, with one line, and the " +
          "game plays on (" + lines.filter((l) => /mervola:/.test(l)).join(" | ") + ")");
  await unusable.close();

  // 7. A game played in the page plays back to its score in the desktop build, as the board
  // server checks a game: Classic in a browser context of its own (no best yet), some points,
  // then no more strokes until missed fruit end it; the replay the page kept is then played by
  // the desktop game, headless.
  const fresh = await browser.createBrowserContext();
  const played = await fresh.newPage();
  heights.set(played, 720);
  await played.setViewport({ width: 1280, height: 720 });
  await stubPage(played);
  await played.goto(origin + "/?scene=1");
  if (await until("a page opened on ?scene=1 starts in Classic",
                  async () => (await summary(played)).scene == 1, 60)) {
    const scored = await scoreSome(played);
    const ended = check(scored, "strokes score in the page's Classic game (" + scored?.Score +
                        ")") &&
      await until("the page's Classic game ends", async () => (await summary(played)).games > 0,
                  90);
    const text = ended && await until("the page keeps the ended game's replay", () =>
      played.evaluate(() => Module.atFrameEnd(() =>
        Module.ccall("mervola_best_replay", "string", ["number"], [1]))), 10);
    if (text) {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), "mervola-replay-"));
      const file = path.join(dir, "classic.replay");
      fs.writeFileSync(file, text);
      const desktop = spawnSync(path.join(root, "build/mervola"), ["--headless", "--replay", file],
                                { encoding: "utf8", timeout: 60000 });
      const said = (desktop.stdout || String(desktop.error || "")).trim().replace(/\n/g, " | ");
      if (check(desktop.status == 0 && /points, as recorded/.test(said),
                "the desktop build plays the page's Classic replay back to its score (" + said +
                ")"))
        fs.rmSync(dir, { recursive: true, force: true });
      else
        console.log("the page's replay is kept in " + file);
    }
  }
  await fresh.close();
} catch (e) {
  check(false, "the test ran to its end: " + e.stack);
} finally {
  await browser.close().catch(() => {});
  server.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`screenshots in ${shots}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed || !passed ? 1 : code);
