// After the module's factory: run as a command (node build-wasm/varnolt.js [words]), the program
// starts at once with the command's words and node's standard input; required or loaded in a
// worker, it waits for its host to call the factory.
if (typeof require == 'function' && typeof module == 'object' && require.main === module) {
  Varnolt({
    onInputWanted: function () {
      var input = this.varnoltInput;
      process.stdin.on('data', function (bytes) { input.push(new Uint8Array(bytes)); });
      process.stdin.on('end', function () { input.end(); });
    },
  });
}
