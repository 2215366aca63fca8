// Varnolt as a GUI speaks to it: UCI lines. `VarnoltEngine.create()` starts the engine in a worker
// and returns an object with
//   send(line)              one UCI line to the engine ("uci", "position startpos", "go infinite", "stop"),
//   addListener(fn)         fn(line) for every line the engine prints, in order,
//   removeListener(fn),
//   addErrorListener(fn)    fn(line) for every line of its standard error stream,
//   terminate()             ends the worker at once (the polite end is send("quit")).
// `options.threads` true starts the threaded program (varnolt-threads.js), which needs shared
// memory: in a page, one that is cross-origin isolated (`VarnoltEngine.threadsAvailable()` says
// so). Without it the one-thread program (varnolt.js) runs, as before.
// The engine answers "stop" during any search, infinite analysis included. In a page this file
// is a classic script that defines window.VarnoltEngine and finds the worker beside itself; under
// node it is a CommonJS module whose worker thread loads the program from `script`.
'use strict';

(function (root) {
  var here = typeof document != 'undefined' && document.currentScript ? document.currentScript.src : null;

  function create(options) {
    options = options || {};
    var listeners = [];
    var errorListeners = [];
    var exitListeners = [];
    var worker;

    function deliver(message) {
      if (typeof message.line == 'string') listeners.slice().forEach(function (fn) { fn(message.line); });
      else if (typeof message.error == 'string') errorListeners.slice().forEach(function (fn) { fn(message.error); });
      else if (typeof message.exit == 'number') exitListeners.slice().forEach(function (fn) { fn(message.exit); });
    }

    if (typeof Worker == 'function' && typeof window != 'undefined') {
      // The worker's name tells it which program to load.
      worker = new Worker(options.worker || new URL('varnolt-worker.js', here || location.href).href,
        { name: options.threads ? 'varnolt-threads' : 'varnolt' });
      worker.onmessage = function (event) { deliver(event.data); };
      worker.onerror = function (event) { deliver({ error: String(event.message || event) }); };
    } else {
      var path = require('path');
      var threads = require('worker_threads');
      worker = new threads.Worker(path.join(__dirname, 'varnolt-worker.js'), {
        workerData: { script: options.script || path.join(__dirname, options.threads ? 'varnolt-threads.js' : 'varnolt.js') },
      });
      worker.on('message', deliver);
      worker.on('error', function (error) { deliver({ error: String(error) }); });
    }

    function remove(list, fn) {
      var at = list.indexOf(fn);
      if (at >= 0) list.splice(at, 1);
    }

    return {
      send: function (line) { worker.postMessage(String(line)); },
      addListener: function (fn) { listeners.push(fn); },
      removeListener: function (fn) { remove(listeners, fn); },
      addErrorListener: function (fn) { errorListeners.push(fn); },
      addExitListener: function (fn) { exitListeners.push(fn); },
      terminate: function () { worker.terminate(); },
    };
  }

  // Whether the threaded program can run here: shared memory, which a browser gives only to a
  // cross-origin isolated page.
  function threadsAvailable() {
    if (typeof SharedArrayBuffer != 'function' || typeof Atomics != 'object') return false;
    return typeof crossOriginIsolated == 'boolean' ? crossOriginIsolated : true;
  }

  var api = { create: create, threadsAvailable: threadsAvailable };
  if (typeof module == 'object' && module.exports) module.exports = api;
  else root.VarnoltEngine = api;
})(this);
