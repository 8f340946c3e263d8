// The headless program under node runs one bot game and exits: a second or two. V8 would first
// run each WebAssembly function on its baseline compiler and recompile it with its optimizing
// compiler once it has run "hot" for a budget of executed code; SQLite's interpreter and parser
// would use theirs up at once and take most of that compiler's time for a few hundred
// statements. The module carries compilation hints instead (web/node/compile-hints.js writes
// them at the link): the functions a bot run keeps hot are sent to the optimizing compiler at
// their first call, on a thread of its own, and the tiering budget is raised to its limit, so
// that the others keep their baseline code (of the twelve bot runs bench/wasm-speed times, one,
// in the menu, used up SQLite's interpreter's). A flag on node's own command line wins over these.
// They are set here, before the module is compiled; they apply to this process only.
if (typeof require === 'function' && typeof process === 'object' && !Module['ENVIRONMENT_IS_PTHREAD']) {
  const given = process.execArgv.map((a) => a.replace(/^--(no-)?/, '').split('=')[0].replace(/_/g, '-'));
  for (const flag of ['--experimental-wasm-compilation-hints', '--wasm-tiering-budget=2147483647']) {
    if (!given.includes(flag.slice(2).split('=')[0])) require('v8').setFlagsFromString(flag);
  }
}
