// Loads two pages alternately in headless chromium, each in a browser of its own started on an
// empty profile (nothing cached, nothing compiled ahead), and prints for each load the time from
// the navigation's start to the end of the page's first drawn frame: the time the page itself
// records as window[KEY] (performance.now(), whose origin is the navigation's start).
//
//   node bench/web-first-frame.mjs RUNS NAME=URL=KEY NAME=URL=KEY
// CHROMIUM names the browser binary (bench/web-first-frame passes one pinned to a core).
// Prints one line per load: "NAME MS", then for a page that records its start-up's steps
// (window.mervolaStartup) a line "step PAGE STEP=MS" for each; a load that draws no frame in 60 s
// fails the run.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(path.join(root, "web/test/package.json"));
const puppeteer = require("puppeteer-core");

const runs = Number(process.argv[2]);
const pages = process.argv.slice(3).map((a) => {
  const [name, url, key] = a.split("=");
  return { name, url, key };
});

async function firstFrame({ url, key }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "mervola-first-frame-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
           "--ignore-gpu-blocklist", "--window-size=1280,720"],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(url);
    await page.waitForFunction((key) => typeof window[key] == "number", { timeout: 60000 }, key);
    return await page.evaluate((key) => [window[key], window.mervolaStartup], key);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

for (let i = 0; i < runs; i++)
  for (const p of i % 2 ? [...pages].reverse() : pages) {
    const [at, steps] = await firstFrame(p);
    console.log(p.name + " " + at.toFixed(1));
    // The game page's own steps (page.js), one line each: "step PAGE STEP=MS".
    for (const [name, ms] of Object.entries(steps || {}))
      console.log("step " + p.name + " " + name.replace(/ /g, "_") + "=" + ms);
  }
