// The page in headless Chromium (the system's browser, driven by puppeteer-core; nothing is
// downloaded): a game by clicks, analysis with three lines started and stopped, a take-back, a
// pasted FEN, no errors in the console, and a screenshot (build-wasm/test-artifacts/page.png).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { Chess } = require('chess.js');
const puppeteer = require('puppeteer-core');
const { WEB_DIR } = require('./session.js');
const { browserPath, clickSquare } = require('./browser.js');

const ARTIFACTS = path.resolve(process.env.VARNOLT_ARTIFACTS || path.join(WEB_DIR, '..', 'test-artifacts'));
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm', '.json': 'application/json' };

function serve(root) {
  const server = http.createServer((request, response) => {
    const file = path.join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      const index = path.join(file, 'index.html');
      if (file.startsWith(root) && fs.existsSync(index)) return send(index);
      response.writeHead(404).end();
      return undefined;
    }
    return send(file);
    function send(name) {
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream' });
      fs.createReadStream(name).pipe(response);
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The moves of the game on the page, each checked by chess.js (an illegal one throws).
async function gameOnPage(page) {
  const game = new Chess();
  game.loadPgn(await page.$eval('#pgn', (box) => box.value));
  return game;
}

const textOf = (page, selector) => page.$eval(selector, (element) => element.textContent);

test('the page: a game by clicks, analysis, take-back, a FEN', { timeout: 120000 }, async () => {
  const server = await serve(WEB_DIR);
  // Every flag is named here (hence headless: false, with --headless among them), a profile of the
  // test's own is removed afterwards, and the sandbox is left off only for root, where it cannot start.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'varnolt-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  let browser;
  const problems = [];
  try {
    browser = await puppeteer.launch({ executablePath: browserPath(), headless: false, args, defaultViewport: null });
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 800 });
    page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
    page.on('pageerror', (error) => problems.push(String(error)));
    const loadStart = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'White to move');
    const loadTime = Date.now() - loadStart;
    assert.ok(loadTime < 2000, `ready after ${loadTime} ms`);
    // Whatever a GUI would see: the engine object answers on the page too.
    const named = await page.evaluate(() => new Promise((resolve) => {
      const listen = (line) => { if (line.startsWith('id name')) { window.varnolt.removeListener(listen); resolve(line); } };
      window.varnolt.addListener(listen);
      window.varnolt.send('uci');
    }));
    assert.strictEqual(named, 'id name Varnolt v1.0 JA');

    // A game of three moves without a clock, each engine reply legal.
    await page.select('#clock', 'none');
    const wanted = ['e2e4', 'd2d4', 'g1f3', 'b1c3', 'c2c4', 'a2a3', 'h2h3'];
    for (let ply = 0; ply < 6; ply += 2) {
      const before = await gameOnPage(page);
      const move = wanted.find((m) => before.moves({ verbose: true }).some((l) => l.lan === m));
      await clickSquare(page, move.slice(0, 2));
      await clickSquare(page, move.slice(2, 4));
      await page.waitForFunction((n) => document.getElementById('pgn').value.trim().split(/\s+/)
        .filter((w) => !/^\d+\.$/.test(w) && !w.startsWith('[') && !w.endsWith(']') && w !== '*').length >= n,
      { timeout: 15000 }, ply + 2);
      const after = await gameOnPage(page);
      assert.strictEqual(after.history().length, ply + 2);
      assert.strictEqual(after.history({ verbose: true })[ply].lan, move);
    }

    // Analysis with three lines, then stopped: the answer comes at once.
    await page.select('#multipv', '3');
    await page.click('#analyse');
    await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 3 &&
      /depth ([6-9]|\d\d)/.test(document.getElementById('analysis-stats').textContent), { timeout: 20000 });
    assert.match(await textOf(page, '#lines li'), /^[+-]\d+\.\d\d \[\d+\] \S+/);
    const stopTime = await page.evaluate(() => new Promise((resolve) => {
      const start = performance.now();
      const listen = (line) => {
        if (line.startsWith('bestmove')) { window.varnolt.removeListener(listen); resolve(performance.now() - start); }
      };
      window.varnolt.addListener(listen);
      document.getElementById('analyse').click();
    }));
    assert.ok(stopTime < 300, `bestmove ${stopTime} ms after the click`);
    assert.strictEqual(await textOf(page, '#analyse'), 'Start analysis');
    assert.ok(!fs.existsSync(ARTIFACTS) || fs.statSync(ARTIFACTS).isDirectory());
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: path.join(ARTIFACTS, 'page.png'), fullPage: true });

    // Take back one move (analysis mode: one ply).
    await page.click('#take-back');
    assert.strictEqual((await gameOnPage(page)).history().length, 5);

    // A pasted FEN: the board and the side to move follow it.
    const fen = '8/8/8/4k3/8/8/4P3/4K3 b - - 0 1';
    await page.locator('#pasted').fill(fen);
    await page.click('#load');
    await page.waitForSelector('#board [data-piece="bk"][data-square="e5"]');
    assert.strictEqual(await textOf(page, '#status'), 'Black to move');
    assert.strictEqual((await page.$$('#board [data-piece]')).length, 3);

    // A phone-sized screen: the board fits the width.
    await page.setViewport({ width: 375, height: 740 });
    await page.waitForFunction(() => {
      const width = document.querySelector('#board svg').getBoundingClientRect().width;
      return width <= 375 && width > 300;
    });
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 375), 'the page scrolls sideways');
    await page.screenshot({ path: path.join(ARTIFACTS, 'page-phone.png'), fullPage: true });
    assert.deepStrictEqual(problems, []);
  } finally {
    await browser?.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
