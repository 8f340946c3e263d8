// The headless program under node runs one bot game and exits: a second or two. V8 first runs
// WebAssembly on its baseline compiler and recompiles a function with its optimizing compiler
// once it has run "hot" for a budget of executed bytes. With the default budget much of the
// start-up (the sound bank's synthesis above all) and of Bullet is sent to the optimizing
// compiler, which on one core costs more than it gains in so short a run. A budget ten times the
// default keeps that compiler for the truly hot functions (bench/wasm-speed, web/README.md).
// It is set here, before the module is compiled; it applies to this process only.
if (typeof require === 'function' && typeof process === 'object' && !Module['ENVIRONMENT_IS_PTHREAD']) {
  require('v8').setFlagsFromString('--wasm-tiering-budget=20000000');
}
