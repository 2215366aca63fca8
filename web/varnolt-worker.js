// The engine's side of the worker. The WebAssembly program (varnolt.js and varnolt.wasm beside
// this file, or the threaded varnolt-threads.js when the worker is named "varnolt-threads" or
// the node worker is given that script) runs here with no words, that is in UCI mode: each
// message from the page is one line
// of its standard input, and each line it prints goes back as one message, {line} for standard
// output and {error} for the standard error stream. {exit} says that the program has ended
// ("quit"). The same script runs in a browser's Web Worker and in a node worker thread.
'use strict';

(function () {
  var threads = typeof importScripts != 'function' && typeof require == 'function' ? require('worker_threads') : null;
  var post;
  var factory;
  var script = null;
  if (threads) {
    post = function (message) { threads.parentPort.postMessage(message); };
    factory = require(threads.workerData.script);
  } else {
    post = function (message) { self.postMessage(message); };
    script = self.name === 'varnolt-threads' ? 'varnolt-threads.js' : 'varnolt.js';
    importScripts(script);
    factory = self.Varnolt;
  }

  var program = {
    arguments: [],
    print: function (text) { post({ line: text }); },
    printErr: function (text) { post({ error: text }); },
    onExit: function (status) { post({ exit: status }); },
  };
  // The threaded program's threads load the program's script from its address.
  if (script) program.mainScriptUrlOrBlob = new URL(script, self.location.href).href;
  if (!threads) {
    // The program's exit unwinds the worker's stack with an ExitStatus object, which is no fault.
    self.addEventListener('error', function (event) {
      if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
    });
  }
  factory(program);

  function receive(line) { program.sendLine(String(line)); }
  if (threads) threads.parentPort.on('message', receive);
  else self.onmessage = function (event) { receive(event.data); };
})();
