// The engine module under node: a UCI session as a GUI holds it, and the program's signature.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { execFileSync } = require('child_process');
const { Chess } = require('chess.js');
const { Session, WEB_DIR } = require('./session.js');

const fs = require('fs');

// The answer to "uci" as the native program's tests hold it: one list for every build.
const UCI_ANSWER = [...fs.readFileSync(path.join(__dirname, '..', '..', 'tests', 'support', 'UciAnswer.h'), 'utf8')
  .matchAll(/^\s+"(.*)",$/gm)].map((m) => m[1]);
const OPTIONS = UCI_ANSWER.filter((l) => l.startsWith('option '));

function legalAfter(moves, text) {
  const game = new Chess();
  for (const move of moves) game.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
  return game.moves({ verbose: true }).some((m) => m.lan === text);
}

test('uci names the engine and its options, isready is answered', async () => {
  const session = new Session();
  try {
    // The greeting comes before any input is read and answers the first "uci": nothing more.
    await session.next('uciok');
    assert.deepStrictEqual(session.lines.filter((l) => l.startsWith('option ')), OPTIONS);
    let before = session.lines.length;
    session.send('uci');
    session.send('isready');
    await session.next('readyok');
    assert.deepStrictEqual(session.lines.slice(before), ['readyok']);
    // Every later "uci" is answered whole, options included.
    before = session.lines.length;
    session.send('uci');
    await session.next('uciok');
    assert.deepStrictEqual(session.lines.slice(before), UCI_ANSWER);
    session.send('isready');
    await session.next('readyok');
  } finally {
    session.close();
  }
});

test('a position with moves, go movetime 200: a legal move in about the time', async () => {
  const session = new Session();
  try {
    const moves = ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1b5'];
    session.send('position startpos moves ' + moves.join(' '));
    const start = Date.now();
    session.send('go movetime 200');
    const answer = await session.next((l) => l.startsWith('bestmove '));
    const took = Date.now() - start;
    const move = answer.split(' ')[1];
    assert.ok(legalAfter(moves, move), `${move} is not legal after ${moves.join(' ')}`);
    assert.ok(took >= 150 && took < 1500, `answered after ${took} ms`);
    assert.deepStrictEqual(session.errors, []);
  } finally {
    session.close();
  }
});

test('stop during go infinite is answered within 0.3 s, isready within the search too', async () => {
  const session = new Session();
  try {
    await session.next('uciok');
    session.send('setoption name MultiPV value 3');
    session.send('position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
    session.send('go infinite');
    await session.next((l) => / depth 6 multipv 3 /.test(l));
    session.send('isready');
    await session.next('readyok', 300);
    // Thinking on: nothing comes by itself.
    await new Promise((resolve) => setTimeout(resolve, 400));
    assert.ok(!session.lines.some((l) => l.startsWith('bestmove')), 'an infinite search answered on its own');
    const stopped = Date.now();
    session.send('stop');
    const answer = await session.next((l) => l.startsWith('bestmove '), 2000);
    const took = Date.now() - stopped;
    assert.ok(took <= 300, `bestmove ${took} ms after stop`);
    assert.match(answer, /^bestmove [a-h][1-8][a-h][1-8]$/);
    // And the engine goes on: the next search after the stopped one.
    session.send('go depth 3');
    await session.next((l) => l.startsWith('bestmove '));
  } finally {
    session.close();
  }
});

test('one thread only: Threads 2 is refused, and the engine still searches', async () => {
  const session = new Session();
  try {
    session.send('setoption name Threads value 2');
    session.send('isready');
    await session.next('readyok');
    assert.match(session.errors.join('\n'), /^Failure when parsing set option: /);
    session.send('go depth 4');
    assert.match(await session.next((l) => l.startsWith('bestmove ')), /^bestmove [a-h][1-8][a-h][1-8]$/);
  } finally {
    session.close();
  }
});

test('quit ends the program', async () => {
  const session = new Session();
  try {
    const ended = new Promise((resolve) => session.engine.addExitListener(resolve));
    session.send('quit');
    assert.strictEqual(await ended, 0);
  } finally {
    session.close();
  }
});

test('bench 5 under node gives the signature', () => {
  const output = execFileSync(process.execPath, [path.join(WEB_DIR, '..', 'varnolt.js'), 'bench', '5'], { encoding: 'utf8' });
  const last = output.trim().split('\n').pop();
  assert.match(last, /^1104255 nodes \d+ nps$/);
});

test('the threaded program: the same answer to uci, Threads 4 searches, stop within 0.3 s', async () => {
  const session = new Session({ threads: true });
  try {
    await session.next('uciok');
    assert.deepStrictEqual(session.lines.filter((l) => l.startsWith('option ')), OPTIONS);
    session.send('setoption name Threads value 4');
    session.send('position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
    session.send('go depth 8');
    assert.match(await session.next((l) => l.startsWith('bestmove '), 20000), /^bestmove [a-h][1-8][a-h][1-8]/);
    session.send('go infinite');
    await session.next((l) => / depth 6 /.test(l), 20000);
    const stopped = Date.now();
    session.send('stop');
    await session.next((l) => l.startsWith('bestmove '), 2000);
    assert.ok(Date.now() - stopped <= 300, `bestmove ${Date.now() - stopped} ms after stop`);
    assert.deepStrictEqual(session.errors, []);
    const ended = new Promise((resolve) => session.engine.addExitListener(resolve));
    session.send('quit');
    assert.strictEqual(await ended, 0);
  } finally {
    session.close();
  }
});

test('bench 5 of the threaded program under node gives the signature', () => {
  const output = execFileSync(process.execPath, [path.join(WEB_DIR, '..', 'varnolt-threads.js'), 'bench', '5'], { encoding: 'utf8' });
  assert.match(output.trim().split('\n').pop(), /^1104255 nodes \d+ nps$/);
});
