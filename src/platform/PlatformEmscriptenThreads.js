// The threaded program's part of the module, before PlatformEmscriptenPre.js:
//
// - Under node its .wasm (varnolt-threads.wasm) is read from beside the script, for the reason
//   given there; its threads are handed the compiled module instead.
// - Input: once the module runs, the bytes queued in JavaScript (PlatformEmscriptenPre.js) go on
//   to the program's own queue (varnolt_input_push in PlatformEmscripten.cpp), where the
//   program's thread waits for them, and every later line goes there directly. The threads that
//   the program starts load this script too; they receive no input.
if (typeof process == 'object' && typeof process.versions == 'object' && typeof process.versions.node == 'string' &&
    typeof require == 'function' && !Module['wasmBinary'] && !Module['wasmModule']) {
  Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'varnolt-threads.wasm'));
}

(function () {
  var CHUNK = 4096;

  function connect() {
    var input = Module['varnoltInput'];
    function hand(bytes) {
      var at = _malloc(bytes.length);
      // The memory's buffer of now: another thread may have grown it since any view was made.
      new Uint8Array(wasmMemory.buffer).set(bytes, at);
      _varnolt_input_push(at, bytes.length);
      _free(at);
    }
    // The lines sent before the module ran. The first look at the queue also lets a command
    // start reading node's standard input, as the one-thread program's first look does.
    var at = _malloc(CHUNK);
    var got;
    while ((got = input.take(new Uint8Array(wasmMemory.buffer), at, CHUNK)) > 0) _varnolt_input_push(at, got);
    _free(at);
    if (got === 0) _varnolt_input_end();
    input.push = function (bytes) {
      if (bytes.length > 0) hand(bytes);
    };
    input.end = function () { _varnolt_input_end(); };
  }

  var before = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = function () {
    if (!ENVIRONMENT_IS_PTHREAD) connect();
    if (before) before();
  };
})();
