// Runs first inside the module's factory (in the threaded program, after
// PlatformEmscriptenThreads.js). Two things every host of the WebAssembly build needs:
//
// - Under node the .wasm is read from beside varnolt.js. Left to itself the module would hand the
//   file's path to node's fetch, which takes only URLs and fails ("Failed to parse URL"). (The
//   threaded program reads its own first, and each of its threads is handed the compiled module.)
// - Standard input is a queue of byte chunks: Module.sendLine(line) adds a line, Module.endInput()
//   ends the input (the program then ends, as at the end of a pipe). Module.onInputWanted is called
//   the first time the program looks at its input: the command line starts reading node's
//   standard input only then, so that "bench" ends without waiting for it.
if (typeof process == 'object' && typeof process.versions == 'object' && typeof process.versions.node == 'string' &&
    typeof require == 'function' && !Module['wasmBinary'] && !Module['wasmModule']) {
  Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'varnolt.wasm'));
}

Module['varnoltInput'] = (function () {
  var chunks = [];
  var ended = false;
  var wanted = false;
  var waiter = null;
  var encoder = new TextEncoder();

  // One turn of the event loop: setImmediate under node, else a message to ourselves, which is
  // not held back the way nested timers are (a browser waits at least 4 ms for those).
  var nextTurn;
  if (typeof setImmediate == 'function') {
    nextTurn = function (callback) { setImmediate(callback); };
  } else {
    var channel = new MessageChannel();
    var callbacks = [];
    channel.port1.onmessage = function () { callbacks.shift()(); };
    nextTurn = function (callback) {
      callbacks.push(callback);
      channel.port2.postMessage(0);
    };
  }

  function want() {
    if (wanted) return;
    wanted = true;
    if (Module['onInputWanted']) Module['onInputWanted']();
  }

  function wake() {
    if (waiter !== null) waiter();
  }

  return {
    nextTurn: nextTurn,
    push: function (bytes) {
      if (ended || bytes.length === 0) return;
      chunks.push(bytes);
      wake();
    },
    pushLine: function (line) {
      this.push(encoder.encode(line + '\n'));
    },
    end: function () {
      ended = true;
      wake();
    },
    ready: function () {
      want();
      return chunks.length > 0 || ended;
    },
    take: function (heap, buffer, size) {
      want();
      if (chunks.length === 0) return ended ? 0 : -1;
      var first = chunks[0];
      var count = Math.min(size, first.length);
      heap.set(first.subarray(0, count), buffer);
      if (count === first.length) chunks.shift();
      else chunks[0] = first.subarray(count);
      return count;
    },
    // Calls `done` once bytes wait, the input ends or `timeoutMs` pass (negative: no limit).
    wait: function (timeoutMs, done) {
      var timer = null;
      waiter = function () {
        waiter = null;
        if (timer !== null) clearTimeout(timer);
        // Never from inside the program: the wake-up comes in a task of its own.
        nextTurn(done);
      };
      if (chunks.length > 0 || ended) waiter();
      else if (timeoutMs >= 0) timer = setTimeout(function () { timer = null; if (waiter !== null) waiter(); }, timeoutMs);
    },
  };
})();

Module['sendLine'] = function (line) { Module['varnoltInput'].pushLine(line); };
Module['endInput'] = function () { Module['varnoltInput'].end(); };
