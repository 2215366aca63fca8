// What the page's tests in Chromium share: a server of the built page (optionally sending the two
// headers of cross-origin isolation, and counting what it sends), the system's browser through
// puppeteer-core with a profile of its own, and the page's board and panels read as a user sees them.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { WEB_DIR } = require('./session.js');

const ARTIFACTS = path.resolve(process.env.VARNOLT_ARTIFACTS || path.join(WEB_DIR, '..', 'test-artifacts'));
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm', '.json': 'application/json', '.webmanifest': 'application/manifest+json' };
const ISOLATION = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

// The page folder over HTTP on a free port of 127.0.0.1. `server.sent` maps each path to the bytes
// sent for it, summed over its requests; `server.files` to the file's size.
function serve(root, { isolated = false } = {}) {
  const sent = new Map();
  const files = new Map();
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let file = path.join(root, name);
    if (file.startsWith(root) && fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if (!file.startsWith(root) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const body = fs.readFileSync(file);
    sent.set(name, (sent.get(name) || 0) + body.length);
    files.set(name, body.length);
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Content-Length': body.length, ...(isolated ? ISOLATION : {}) });
    response.end(body);
  });
  server.sent = sent;
  server.files = files;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function browserPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* not this one */ }
  }
  throw new Error('no chromium on PATH; CHROMIUM names one');
}

// Every flag is named here (hence headless: false, with --headless among them), a profile of the
// browser's own is removed by close(), and the sandbox is left off only for root, where it cannot start.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'varnolt-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--hide-scrollbars', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: browserPath(), headless: false, args, defaultViewport: null });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

// A page of the browser at the desktop size whose console errors and uncaught faults land in `problems`.
async function openPage(browser, problems) {
  const page = await browser.newPage();
  await page.setViewport(DESKTOP);
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  page.on('pageerror', (error) => problems.push(String(error)));
  return page;
}

const DESKTOP = { width: 1100, height: 800 };
// A phone's width (the browser draws no scroll bars, as a phone's lie over the page).
const PHONE = { width: 375, height: 740 };

// Screenshots of the page as it is, at the desktop and the phone size: NAME-desktop.png and
// NAME-phone.png among the artefacts.
async function snapshots(page, name) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  // The board's last move has ended its slide.
  await new Promise((resolve) => setTimeout(resolve, 400));
  await page.screenshot({ path: path.join(ARTIFACTS, `${name}-desktop.png`), fullPage: true });
  await page.setViewport(PHONE);
  await new Promise((resolve) => setTimeout(resolve, 300));
  await page.screenshot({ path: path.join(ARTIFACTS, `${name}-phone.png`), fullPage: true });
  await page.setViewport(DESKTOP);
  await new Promise((resolve) => setTimeout(resolve, 300));
}

// A click on a square of the board seen from White's side.
async function clickSquare(page, square) {
  const box = await (await page.$('#board svg')).boundingBox();
  const size = box.width / 8;
  const file = square.charCodeAt(0) - 97;
  const rank = Number(square[1]) - 1;
  await page.mouse.click(box.x + (file + 0.5) * size, box.y + (7 - rank + 0.5) * size);
}

// The pieces on the page's board, "e4:wp" for each, sorted.
function piecesOnBoard(page) {
  return page.$$eval('#board [data-piece][data-square]', (pieces) =>
    pieces.map((p) => `${p.getAttribute('data-square')}:${p.getAttribute('data-piece')}`).sort());
}

// The same list for a position of chess.js.
function piecesOf(chess) {
  const list = [];
  for (const row of chess.board()) for (const cell of row) if (cell) list.push(`${cell.square}:${cell.color}${cell.type}`);
  return list.sort();
}

module.exports = { ARTIFACTS, WEB_DIR, serve, browserPath, launch, openPage, snapshots, clickSquare, piecesOnBoard, piecesOf, DESKTOP, PHONE };
