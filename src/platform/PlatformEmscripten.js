// The WebAssembly build's standard input, seen from the program (PlatformEmscripten.cpp): the queue
// that PlatformEmscriptenPre.js puts on the module, and the waits that go back to the event loop
// while it is empty. The two waits are Asyncify imports: the program's stack is unwound, the
// event loop runs (delivering the lines sent meanwhile) and the stack is rewound where it was.
mergeInto(LibraryManager.library, {
  varnolt_input_take: function (buffer, size) {
    return Module['varnoltInput'].take(HEAPU8, buffer, size);
  },

  varnolt_input_ready: function () {
    return Module['varnoltInput'].ready() ? 1 : 0;
  },

  varnolt_input_wait: function (timeoutMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['varnoltInput'].wait(timeoutMs, wakeUp);
    });
  },

  varnolt_input_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['varnoltInput'].nextTurn(wakeUp);
    });
  },
});
