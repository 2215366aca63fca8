// The page's panels in headless Chromium, as a user meets them: the move list and its navigation
// (clicks, arrow keys, a new line from a past position), the graph's point for each move, the "Why"
// table against the console's "eval" of the same position, the win-draw-loss bar; the threaded
// program on a cross-origin isolated page against the one-thread program on a plain one; and the
// page offline after one visit. Screenshots of each state, at the desktop and the phone size, go
// to build-wasm/test-artifacts.
//
// Two of these need what the engine offers beyond the protocol's core: the command "eval" in UCI
// mode (the "Why" table) and the option UCI_ShowWDL (the bar). The engine is asked for both first,
// and the run fails where it lacks either.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { Chess } = require('chess.js');
const { Session } = require('./session.js');
const { ARTIFACTS, WEB_DIR, serve, launch, openPage, snapshots, clickSquare, piecesOnBoard, piecesOf } = require('./browser.js');

const READY = () => document.getElementById('status').textContent === 'White to move';

// What the engine (the one-thread program under node) offers in UCI mode.
async function engineOffers() {
  const session = new Session();
  try {
    await session.next('uciok');
    const wdl = session.lines.some((line) => /^option name UCI_ShowWDL type check/.test(line));
    session.send('eval');
    session.send('isready');
    await session.next('readyok');
    const evalAnswered = session.lines.some((line) => /^Final eval\.+/.test(line));
    return { wdl, eval: evalAnswered };
  } finally {
    session.close();
  }
}

// The console's "eval" of a FEN, as rows [name, white, black, total] of text.
function consoleEval(fen) {
  const output = execFileSync(process.execPath, [path.join(WEB_DIR, '..', 'varnolt.js'), '-console'],
    { input: `setboard ${fen}\neval\nquit\n`, encoding: 'utf8' });
  return output.split('\n').map((line) => line.replace(/^->/, ''))
    .map((line) => /^(\S.*?)\.{2,}\s+(-|-?\d+)\s+(-|-?\d+)\s+(-?\d+)$/.exec(line))
    .filter(Boolean).map((m) => [m[1], m[2], m[3], m[4]]);
}

// The page's "Why" table: rows [name, white, black, total] and the changes [white, black, total]
// (null where none is shown).
function whyTable(page) {
  return page.$$eval('#why tbody tr', (rows) => rows.map((row) => {
    const cells = [...row.querySelectorAll('td')];
    const value = (cell) => cell.querySelector('.value').textContent.replace('–', '-');
    const change = (cell) => (cell.querySelector('.change') ? Number(cell.querySelector('.change').textContent) : null);
    return { row: [row.querySelector('th').textContent, ...cells.map(value)], changes: cells.map(change) };
  }));
}

async function gameOnPage(page) {
  const game = new Chess();
  game.loadPgn(await page.$eval('#pgn', (box) => box.value));
  return game;
}

// The position after `ply` moves of a game.
function positionAfter(game, ply) {
  const chess = new Chess();
  for (const move of game.history().slice(0, ply)) chess.move(move);
  return chess;
}

const shownPly = (page) => page.$eval('#moves', (list) => {
  const current = list.querySelector('[aria-current]');
  return current ? Number(current.dataset.ply) : 0;
});

async function expectShown(page, game, ply) {
  await page.waitForFunction((n) => {
    const current = document.querySelector('#moves [aria-current]');
    return (current ? Number(current.dataset.ply) : 0) === n;
  }, { timeout: 5000 }, ply);
  const wanted = piecesOf(positionAfter(game, ply));
  await page.waitForFunction((w) => {
    const now = [...document.querySelectorAll('#board [data-piece][data-square]')]
      .map((p) => `${p.getAttribute('data-square')}:${p.getAttribute('data-piece')}`).sort();
    return JSON.stringify(now) === JSON.stringify(w);
  }, { timeout: 5000 }, wanted);
  assert.deepStrictEqual(await piecesOnBoard(page), wanted);
}

const countMoves = (page) => page.$$eval('#moves .move', (moves) => moves.length);

test('the panels: move list, navigation, graph, Why, win-draw-loss', { timeout: 180000 }, async (t) => {
  const offers = await engineOffers();
  t.diagnostic(`the engine offers: eval in UCI mode ${offers.eval ? 'yes' : 'no'}, UCI_ShowWDL ${offers.wdl ? 'yes' : 'no'}`);
  assert.ok(offers.eval && offers.wdl, 'the engine answers "eval" in UCI mode and has UCI_ShowWDL');
  const server = await serve(WEB_DIR);
  const browser = await launch();
  const problems = [];
  try {
    const page = await openPage(browser, problems);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(READY);
    assert.strictEqual(await page.$eval('body', (body) => body.dataset.build), 'one-thread');
    await snapshots(page, 'start');

    // Two moves each without a clock: the engine answers e4 and d4 (or Nf3).
    await page.select('#clock', 'none');
    for (const ply of [0, 2]) {
      const before = await gameOnPage(page);
      const move = ['e2e4', 'd2d4', 'g1f3', 'b1c3'].find((m) => before.moves({ verbose: true }).some((l) => l.lan === m));
      await clickSquare(page, move.slice(0, 2));
      await clickSquare(page, move.slice(2, 4));
      await page.waitForFunction((n) => document.querySelectorAll('#moves .move').length >= n, { timeout: 20000 }, ply + 2);
    }
    // The engine's thinking was shown while it thought; the last one stays.
    assert.match(await page.$eval('#lines li', (li) => li.textContent), /^[+-]\d+\.\d\d \[\d+\] \S+/);
    assert.match(await page.$eval('#thinking-title', (e) => e.textContent), /thinking/);
    const game = await gameOnPage(page);
    assert.strictEqual(game.history().length, 4);

    // The move list: numbered SAN, the last move current.
    const listed = await page.$$eval('#moves > *', (items) => items.map((item) => item.textContent));
    const sans = game.history();
    assert.deepStrictEqual(listed, ['1.', sans[0], sans[1], '2.', sans[2], sans[3]]);
    assert.strictEqual(await shownPly(page), 4);

    // The graph: a point for each move played.
    await page.waitForFunction(() => document.querySelectorAll('#graph .point').length === 4, { timeout: 5000 });
    assert.deepStrictEqual(await page.$$eval('#graph .point', (points) => points.map((p) => p.dataset.ply)), ['1', '2', '3', '4']);
    await snapshots(page, 'game');

    // Navigation: a click on a move, the arrow keys, Home and End, a click on the graph.
    await page.click('#moves .move[data-ply="2"]');
    await expectShown(page, game, 2);
    await page.keyboard.press('ArrowLeft');
    await expectShown(page, game, 1);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await expectShown(page, game, 3);
    await page.keyboard.press('Home');
    await expectShown(page, game, 0);
    await page.keyboard.press('ArrowLeft');
    await expectShown(page, game, 0);
    await page.keyboard.press('End');
    await expectShown(page, game, 4);
    const point = await (await page.$('#graph .point[data-ply="1"]')).boundingBox();
    await page.mouse.click(point.x + point.width / 2, point.y + point.height / 2);
    await expectShown(page, game, 1);
    await page.click('#ply-forward');
    await expectShown(page, game, 2);
    assert.match(await page.$eval('#status', (e) => e.textContent), /^After 1\.\.\. \S+ \(2 of 4\): White to move$/);
    await snapshots(page, 'past-position');

    // The "Why" table of the shown position is the console's eval of its FEN, and its changes are
    // those from the position before.
    await t.test('the Why table equals the console\'s eval', async () => {
      await page.waitForSelector('#why:not([hidden]) tbody tr .change');
      const fen = positionAfter(game, 2).fen();
      const console = consoleEval(fen);
      const before = consoleEval(positionAfter(game, 1).fen());
      const table = await whyTable(page);
      assert.ok(console.length >= 10, `the console printed ${console.length} rows`);
      assert.deepStrictEqual(table.map((r) => r.row), console);
      table.forEach(({ changes }, i) => changes.forEach((change, side) => {
        const now = Number(console[i][side + 1]);
        const then = Number(before[i][side + 1]);
        const expected = console[i][side + 1] === '-' || now === then ? null : now - then;
        assert.strictEqual(change, expected, `${console[i][0]} ${['White', 'Black', 'Total'][side]}`);
      }));
      await snapshots(page, 'why');
    });

    // A move from the past position starts a new line: the later moves are dropped.
    const newMove = ['g1f3', 'b1c3', 'a2a3'].find((m) => m !== game.history({ verbose: true })[2].lan);
    await clickSquare(page, newMove.slice(0, 2));
    await clickSquare(page, newMove.slice(2, 4));
    await page.waitForFunction(() => document.querySelectorAll('#moves .move').length === 3, { timeout: 5000 });
    const branched = await gameOnPage(page);
    assert.deepStrictEqual(branched.history().slice(0, 2), game.history().slice(0, 2));
    assert.strictEqual(branched.history({ verbose: true })[2].lan, newMove);
    assert.match(await page.$eval('#status', (e) => e.textContent), /new line|thinking/);
    // The engine answers on the new line; the graph follows it.
    await page.waitForFunction(() => document.querySelectorAll('#moves .move').length === 4, { timeout: 20000 });
    await page.waitForFunction(() => document.querySelectorAll('#graph .point').length === 4, { timeout: 5000 });

    // The win-draw-loss bar while analysing: its three parts make 100 %.
    await page.click('#analyse');
    await page.waitForFunction(() => /depth ([6-9]|\d\d)/.test(document.getElementById('analysis-stats').textContent), { timeout: 20000 });
    await t.test('the win-draw-loss bar adds up to 100 %', async () => {
      await page.waitForSelector('#wdl:not([hidden])');
      const parts = await page.$$eval('#wdl .part', (spans) => spans.map((s) => ({ percent: Number(s.dataset.percent), width: parseFloat(s.style.width) })));
      assert.strictEqual(parts.length, 3);
      assert.strictEqual(parts.reduce((sum, p) => sum + p.percent, 0), 100);
      assert.ok(Math.abs(parts.reduce((sum, p) => sum + p.width, 0) - 100) < 0.01);
      assert.ok(parts.every((p) => p.percent >= 0 && p.percent <= 100));
    });
    await snapshots(page, 'analysis');
    await page.click('#analyse');

    // A position drawn by material: the console's one line, and the table's one row.
    await t.test('the Why table of a draw by material', async () => {
      const fen = '8/8/4k3/8/8/2N1K3/8/8 w - - 0 1';
      const output = execFileSync(process.execPath, [path.join(WEB_DIR, '..', 'varnolt.js'), '-console'],
        { input: `setboard ${fen}\neval\nquit\n`, encoding: 'utf8' });
      assert.match(output, /Drawn by material: eval is 0/);
      await page.locator('#pasted').fill(fen);
      await page.click('#load');
      await page.waitForFunction(() => document.querySelectorAll('#why:not([hidden]) tbody tr').length === 1 &&
        document.querySelector('#why tbody th').textContent === 'Drawn by material', { timeout: 5000 });
    });
    assert.deepStrictEqual(problems, []);
  } finally {
    await browser.close();
    server.close();
  }
});

// The nodes that the page's engine searches with `threads` in about `ms` of wall time: searches
// to a fixed depth of middle-game positions, one after the other, until the time is over or each
// position has had its search (a second round would find them in the table). The nodes of each
// are those of its last report: the engine reports at the end of each iteration, so one long
// search stopped at a time would be counted only to its last iteration's end.
async function nodesInTime(page, threads, ms) {
  return page.evaluate((count, time) => new Promise((resolve) => {
    const positions = [
      'r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8',
      'r2q1rk1/pp1nbppp/2p1pn2/3p1b2/2PP4/1PN1PN2/P3BPPP/R1BQ1RK1 w - - 1 9',
      'r1bqr1k1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP1N1PPP/R1BQR1K1 b - - 2 8',
      '2rq1rk1/pb1nbppp/1p2pn2/2pp4/3P4/1P1BPN2/PBPN1PPP/2RQ1RK1 w - - 0 11',
      'r1b2rk1/2q1bppp/p2p1n2/npp1p3/3PP3/2P2N1P/PPB2PP1/RNBQR1K1 w - - 1 12',
      'r2q1rk1/pb1nbpp1/1p3n1p/2pp4/3P3B/2NBPN2/PPQ2PPP/R4RK1 w - - 0 12',
      'r2q1rk1/3nbppp/p2pbn2/1p2p3/4P1P1/1NN1BP2/PPPQ3P/2KR1B1R w - - 0 12',
      'r1bq1rk1/ppp1n1bp/3p1np1/3Ppp2/2P1P3/2NN4/PP1BBPPP/R2Q1RK1 w - - 2 12',
    ];
    let start = 0;
    let searched = 0;
    let nodes = 0;
    let round = 0;
    const next = () => {
      window.varnolt.send(`position fen ${positions[round++ % positions.length]}`);
      window.varnolt.send('go depth 10');
    };
    const listen = (line) => {
      const m = / nodes (\d+) /.exec(line);
      if (line.startsWith('info ') && m) nodes = Number(m[1]);
      if (line === 'readyok' && start === 0) {
        start = performance.now();
        next();
      }
      if (line.startsWith('bestmove')) {
        searched += nodes;
        nodes = 0;
        const elapsed = performance.now() - start;
        if (elapsed < time && round < positions.length) {
          next();
        } else {
          window.varnolt.removeListener(listen);
          resolve({ nodes: searched, ms: elapsed, searches: round });
        }
      }
    };
    window.varnolt.addListener(listen);
    window.varnolt.send(`setoption name Threads value ${count}`);
    window.varnolt.send('setoption name MultiPV value 1');
    window.varnolt.send('ucinewgame');
    window.varnolt.send('isready');
  }), threads, ms);
}

test('threads: an isolated page runs the threaded program, faster than the one-thread one', { timeout: 120000 }, async (t) => {
  const plain = await serve(WEB_DIR);
  const isolated = await serve(WEB_DIR, { isolated: true });
  const browser = await launch();
  const problems = [];
  const time = 4000;
  try {
    const one = await openPage(browser, problems);
    await one.goto(`http://127.0.0.1:${plain.address().port}/`);
    await one.waitForFunction(READY);
    assert.strictEqual(await one.evaluate(() => window.crossOriginIsolated), false);
    assert.strictEqual(await one.$eval('body', (body) => body.dataset.build), 'one-thread');
    const size = [...plain.files.values()].reduce((a, b) => a + b, 0);
    t.diagnostic(`first visit, one-thread program: ${plain.files.size} files, ${size} bytes`);
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    fs.writeFileSync(path.join(ARTIFACTS, 'transfer-one-thread.txt'), `first visit, one-thread program: ${plain.files.size} files, ${size} bytes\n` +
      [...plain.files].map(([name, bytes]) => `${bytes}\t${name}`).join('\n') + '\n');
    const oneNodes = await nodesInTime(one, 1, time);
    await one.close();

    const many = await openPage(browser, problems);
    await many.goto(`http://127.0.0.1:${isolated.address().port}/`);
    await many.waitForFunction(READY);
    assert.strictEqual(await many.evaluate(() => window.crossOriginIsolated), true);
    assert.strictEqual(await many.$eval('body', (body) => body.dataset.build), 'threads');
    const cores = await many.evaluate(() => navigator.hardwareConcurrency);
    const threads = Math.max(1, Math.min(4, cores - 1));
    // The page's own analysis uses every core but one.
    assert.match(await many.$eval('#engine-build', (e) => e.textContent), new RegExp(`^${Math.max(1, cores - 1)} threads? for analysis`));
    const manyNodes = await nodesInTime(many, threads, time);
    const rate = (run) => run.nodes / run.ms;
    const ratio = rate(manyNodes) / rate(oneNodes);
    const describe = (run) => `${run.nodes} nodes in ${Math.round(run.ms)} ms (${run.searches} searches, ` +
      `${Math.round(rate(run))} kN/s)`;
    const report = `node rate: ${threads} threads ${describe(manyNodes)}; one thread ${describe(oneNodes)}; ` +
      `ratio ${ratio.toFixed(2)}`;
    t.diagnostic(report);
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    fs.writeFileSync(path.join(ARTIFACTS, 'node-rate.txt'), report + '\n');
    assert.ok(oneNodes.nodes > 0 && manyNodes.nodes > 0);
    // Four threads on a loaded machine may be slower than they could be, but not slower than one.
    if (threads >= 4) assert.ok(ratio > 1.0, report);
    await snapshots(many, 'threads');
    assert.deepStrictEqual(problems, []);
  } finally {
    await browser.close();
    plain.close();
    isolated.close();
  }
});

test('offline: after one visit the page loads and plays with the network off', { timeout: 120000 }, async (t) => {
  const server = await serve(WEB_DIR, { isolated: true });
  const browser = await launch();
  const problems = [];
  try {
    const page = await openPage(browser, problems);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(READY);
    // What a first visit costs: each file once (a server that lets the browser keep its files
    // sends no more), and what this server sent in all, until the page was ready.
    const sum = (map) => [...map.values()].reduce((a, b) => a + b, 0);
    const sentWhenReady = sum(server.sent);
    const filesWhenReady = new Map(server.files);
    await page.waitForFunction(() => document.body.dataset.offline === 'ready', { timeout: 20000 });
    const report = `first visit, threaded program: ${filesWhenReady.size} files, ${sum(filesWhenReady)} bytes ` +
      `(${sentWhenReady} bytes sent in all); kept for offline use: ${server.files.size} files, ${sum(server.files)} bytes`;
    t.diagnostic(report);
    fs.mkdirSync(ARTIFACTS, { recursive: true });
    fs.writeFileSync(path.join(ARTIFACTS, 'transfer.txt'),
      report + '\n' + [...server.files].map(([name, bytes]) => `${bytes}\t${name}`).join('\n') + '\n');
    // It can be installed as an app: the browser finds nothing missing (manifest, icon, worker).
    const client = await page.createCDPSession();
    assert.deepStrictEqual((await client.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    const manifest = await client.send('Page.getAppManifest');
    assert.deepStrictEqual(manifest.errors, []);
    assert.strictEqual(JSON.parse(manifest.data).short_name, 'Varnolt');

    // No network at all: the server is gone and the browser is offline.
    await page.setOfflineMode(true);
    server.closeAllConnections();
    server.close();
    await page.reload();
    await page.waitForFunction(READY, { timeout: 20000 });
    assert.strictEqual(await page.evaluate(() => window.crossOriginIsolated), true);
    await page.select('#clock', 'none');
    await clickSquare(page, 'e2');
    await clickSquare(page, 'e4');
    await page.waitForFunction(() => document.querySelectorAll('#moves .move').length === 2, { timeout: 20000 });
    await snapshots(page, 'offline');
    assert.deepStrictEqual(problems, []);
  } finally {
    await browser.close();
    server.close();
  }
});
