// A UCI session against the engine module: the lines it printed, and waits for the next one that
// matches. The built page folder (build-wasm/web) holds the module and the program; VARNOLT_WEB_DIR
// names another.
'use strict';
const path = require('path');

const WEB_DIR = path.resolve(process.env.VARNOLT_WEB_DIR || path.join(__dirname, '..', '..', 'build-wasm', 'web'));

class Session {
  // `options` go to the module's create() ({threads: true}: the threaded program).
  constructor(options) {
    this.engine = require(path.join(WEB_DIR, 'varnolt-engine.js')).create(options);
    this.lines = [];
    this.errors = [];
    this.read = 0;
    this.waiters = [];
    this.engine.addListener((line) => {
      this.lines.push(line);
      this.wake();
    });
    this.engine.addErrorListener((line) => this.errors.push(line));
  }

  send(line) { this.engine.send(line); }

  wake() {
    for (const waiter of this.waiters.slice()) waiter();
  }

  // The next unread line that `match` accepts (a string: that line exactly); the lines before it
  // are returned too, as `before`.
  next(match, timeoutMs = 10000) {
    const accepts = typeof match === 'string' ? (line) => line === match : match;
    return new Promise((resolve, reject) => {
      const look = () => {
        while (this.read < this.lines.length) {
          const line = this.lines[this.read++];
          if (accepts(line)) {
            this.waiters.splice(this.waiters.indexOf(look), 1);
            clearTimeout(timer);
            resolve(line);
            return;
          }
        }
      };
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(look), 1);
        reject(new Error(`no line matching ${match} within ${timeoutMs} ms; last lines: ${this.lines.slice(-5).join(' | ')}`));
      }, timeoutMs);
      this.waiters.push(look);
      look();
    });
  }

  close() { this.engine.terminate(); }
}

module.exports = { Session, WEB_DIR };
