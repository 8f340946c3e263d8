#!/usr/bin/env node
// Tells V8 which functions of the headless node program to send to its optimizing compiler at
// their first call, and keeps the others on its baseline compiler for a bot run.
//
//   node web/node/compile-hints.js build-web/node/mervola.js path/to/libsqlite3.a [emnm]
//
// A bot run is over in a second or two. With V8's dynamic tiering, a function goes to the
// optimizing compiler once it has run a budget of code, and SQLite's bytecode interpreter and
// parser, the largest functions of the program, use theirs up within the first statements: on
// one core their recompiling cost more than half of all the optimizing compiler's time, for the
// few hundred statements a run executes. No V8 flag keeps one function from tiering up, but a
// module can say per function which compiler it wants (V8's compilation hints, a custom section).
//
// So this runs the freshly linked program's bot once per scene with dynamic tiering, reads which
// functions V8 sent to the optimizing compiler (--trace-wasm-compilation-times), drops SQLite's
// (the functions its archive defines, by name in the link's symbol map), and writes the rest into
// the module's "compilationHints" section: baseline code at the first call, and the optimizing
// compiler's job queued at once, on a thread of its own. web/node/pre.js turns the hints on and
// raises the tiering budget so far that the other functions keep their baseline code. The hints
// choose compilers only: the code runs the same.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawn } = require('child_process');

const [program, sqliteArchive, nm = 'emnm'] = process.argv.slice(2);
if (!program || !sqliteArchive) {
  console.error('usage: compile-hints.js program.js libsqlite3.a [emnm]');
  process.exit(2);
}
const wasmPath = program.replace(/\.js$/, '.wasm');
const symbolsPath = `${program}.symbols`;
const hintsName = 'compilationHints';
// Strategy lazy (1), baseline tier baseline (1 << 2), top tier optimized (2 << 4).
const optimizingAtFirstCall = 1 | (1 << 2) | (2 << 4);
// The tiering budget of the training runs: the one that served best when V8 chose by itself.
const trainingFlags = ['--wasm-tiering-budget=20000000', '--no-experimental-wasm-compilation-hints',
  '--trace-wasm-compilation-times'];
const scenes = [0, 1, 2, 3];

function readLeb(buf, pos) {
  let value = 0;
  let shift = 0;
  let byte;
  do {
    byte = buf[pos++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
  } while (byte & 0x80);
  return [value, pos];
}

function leb(value) {
  const out = [];
  do {
    let byte = value % 128;
    value = Math.floor(value / 128);
    if (value) byte |= 0x80;
    out.push(byte);
  } while (value);
  return Buffer.from(out);
}

// The module's sections, with the number of imported and declared functions. A hints section
// left from an earlier run of this script is dropped.
function parseModule(buf) {
  if (buf.readUInt32LE(0) !== 0x6d736100) throw new Error(`${wasmPath}: not a wasm module`);
  const sections = [];
  let imports = 0;
  let declared = 0;
  let pos = 8;
  while (pos < buf.length) {
    const id = buf[pos];
    const [size, body] = readLeb(buf, pos + 1);
    const end = body + size;
    let keep = true;
    if (id === 0) {
      const [len, at] = readLeb(buf, body);
      keep = buf.toString('latin1', at, at + len) !== hintsName;
    } else if (id === 2) {
      imports = countFunctionImports(buf, body);
    } else if (id === 3) {
      [declared] = readLeb(buf, body);
    }
    if (keep) sections.push({ id, bytes: buf.subarray(pos, end) });
    pos = end;
  }
  return { sections, imports, declared };
}

function countFunctionImports(buf, pos) {
  let count;
  let functions = 0;
  [count, pos] = readLeb(buf, pos);
  for (let i = 0; i < count; ++i) {
    for (let name = 0; name < 2; ++name) {
      let len;
      [len, pos] = readLeb(buf, pos);
      pos += len;
    }
    const kind = buf[pos++];
    const limits = () => {
      let flags;
      [flags, pos] = readLeb(buf, pos);
      [, pos] = readLeb(buf, pos);
      if (flags & 1) [, pos] = readLeb(buf, pos);
    };
    if (kind === 0) {
      [, pos] = readLeb(buf, pos);
      ++functions;
    } else if (kind === 1) {
      pos += 1; // element type
      limits();
    } else if (kind === 2) {
      limits();
    } else if (kind === 3) {
      pos += 2; // value type, mutability
    } else if (kind === 4) {
      pos += 1; // tag attribute
      [, pos] = readLeb(buf, pos);
    } else {
      throw new Error(`${wasmPath}: import of unknown kind ${kind}`);
    }
  }
  return functions;
}

// The functions the bot's run of one scene sends to the optimizing compiler.
function train(scene) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'mervola-hints-'));
  const args = [...trainingFlags, program, '--headless', '--autoplay', '--scene', String(scene),
    '--frames', '72000', '--seed', '5', '--summary', '--data-dir', data];
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.on('close', (code) => {
      fs.rmSync(data, { recursive: true, force: true });
      if (code !== 0) return reject(new Error(`training run of scene ${scene} exited with ${code}`));
      const hot = [...out.matchAll(/^Compiled function \S*#(\d+) using TurboFan/gm)];
      resolve(hot.map((m) => Number(m[1])));
    });
  });
}

function sqliteFunctions() {
  const out = execFileSync(nm, ['--defined-only', sqliteArchive], { encoding: 'utf8' });
  return new Set(out.split('\n').map((l) => l.trim().split(/\s+/))
    .filter((f) => f.length === 3 && /^[tT]$/.test(f[1])).map((f) => f[2]));
}

function functionNames() {
  const names = new Map();
  for (const line of fs.readFileSync(symbolsPath, 'utf8').split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) names.set(Number(line.slice(0, colon)), line.slice(colon + 1));
  }
  return names;
}

async function main() {
  const module = parseModule(fs.readFileSync(wasmPath));
  // Written back first without hints, so that the training runs see V8's own choices.
  const plain = Buffer.concat([Buffer.from('\0asm\x01\0\0\0', 'latin1'),
    ...module.sections.map((s) => s.bytes)]);
  fs.writeFileSync(wasmPath, plain);

  const hot = new Set((await Promise.all(scenes.map(train))).flat());
  const names = functionNames();
  const sqlite = sqliteFunctions();
  const hints = Buffer.alloc(module.declared, 0);
  let chosen = 0;
  const leftOut = [];
  for (const index of [...hot].sort((a, b) => a - b)) {
    const slot = index - module.imports;
    if (slot < 0 || slot >= module.declared) continue;
    if (sqlite.has(names.get(index))) {
      leftOut.push(names.get(index));
      continue;
    }
    hints[slot] = optimizingAtFirstCall;
    ++chosen;
  }
  if (chosen === 0) {
    // A node whose trace reads otherwise: the program still runs the same, only slower (every
    // function stays on the baseline compiler), so the build goes on without hints.
    fs.writeFileSync(wasmPath, plain);
    console.warn('compile-hints: warning: the training runs named no optimized function; ' +
      'the node program is left without hints');
    return;
  }

  const name = Buffer.from(hintsName, 'latin1');
  const payload = Buffer.concat([leb(name.length), name, leb(module.declared), hints]);
  const section = Buffer.concat([Buffer.from([0]), leb(payload.length), payload]);
  // V8 reads the hints only between the function section and the code section.
  const parts = [Buffer.from('\0asm\x01\0\0\0', 'latin1')];
  for (const s of module.sections) {
    parts.push(s.bytes);
    if (s.id === 3) parts.push(section);
  }
  fs.writeFileSync(wasmPath, Buffer.concat(parts));
  console.log(`compile-hints: ${chosen} of ${module.declared} functions sent to the optimizing ` +
    `compiler at their first call; left to the baseline compiler: ${leftOut.join(', ') || 'none'}`);
}

main().catch((e) => {
  console.error(`compile-hints: ${e.message}`);
  process.exit(1);
});
