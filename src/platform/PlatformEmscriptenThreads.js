// The threaded build's input, after PlatformEmscriptenPre.js: the lines queued there go on to the
// program's own queue (varnolt_input_push in PlatformEmscripten.cpp), where the program's thread
// waits for them. Lines sent before the module runs are kept until it does. The threads that the
// program starts load this script too; they receive no input.
if (!ENVIRONMENT_IS_PTHREAD) {
  (function () {
    var input = Module['varnoltInput'];
    var early = [];
    var endedEarly = false;
    var running = false;

    function hand(bytes) {
      var at = _malloc(bytes.length);
      // The memory's buffer of now: another thread may have grown it since any view was made.
      new Uint8Array(wasmMemory.buffer).set(bytes, at);
      _varnolt_input_push(at, bytes.length);
      _free(at);
    }

    input.push = function (bytes) {
      if (bytes.length === 0) return;
      if (running) hand(bytes);
      else early.push(bytes);
    };
    input.end = function () {
      if (running) _varnolt_input_end();
      else endedEarly = true;
    };

    var before = Module['onRuntimeInitialized'];
    Module['onRuntimeInitialized'] = function () {
      running = true;
      early.forEach(hand);
      early = [];
      if (endedEarly) _varnolt_input_end();
      // As the one-thread program's first look at its input does: a command starts reading
      // node's standard input now.
      input.ready();
      if (before) before();
    };
  })();
}
