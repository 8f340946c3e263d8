// The page's own profile in headless chromium (SwiftShader's WebGL 2) at 1280x720: loads the
// page with ?profile (or ?profile=passes, which times the renderer's passes apart), on the menu
// and in a Classic game the bot plays (?scene=1&autoplay), lets it run WARM s, begins a new
// profile, and after SECONDS s prints the render median and p99 (and each pass's median).
//
//   node bench/web-render.mjs URL    (bench/web-render serves the page and pins the browser)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(path.join(root, "web/test/package.json"));
const puppeteer = require("puppeteer-core");
const origin = process.argv[2];
const warm = Number(process.env.WARM || 3), seconds = Number(process.env.SECONDS || 8);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "mervola-render-"));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
         "--ignore-gpu-blocklist"],
});
const sleep = (s) => new Promise((r) => setTimeout(r, s * 1000));
try {
  for (const [what, query] of [["menu", "profile"], ["play", "profile&scene=1&autoplay"],
                               ["menu passes", "profile=passes"],
                               ["play passes", "profile=passes&scene=1&autoplay"]]) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(origin + "/?" + query);
    await page.waitForFunction(() => window.mervolaFrames > 1, { timeout: 60000 });
    await sleep(warm);
    await page.evaluate(() => Module.gameProfile(true));
    await sleep(seconds);
    const p = await page.evaluate(() => Module.gameProfile(false));
    const passes = p.render_pass_ms_median ? " passes " + JSON.stringify(p.render_pass_ms_median) : "";
    console.log(`${what}: scene ${p.scene}, render median ${p.render_ms_median} ms, p99 ` +
                `${p.render_ms_p99} ms, step median ${p.frame_us?.median} us${passes}`);
    await page.close();
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
