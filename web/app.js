// The page: a game against Varnolt or the analysis of a position, on one board. chess.js keeps the
// game (rules, SAN, FEN and PGN); cm-chessboard draws it and takes the clicks; the engine runs in a
// worker and is spoken to in UCI lines only, through the same object that other pages and the tests
// use, window.varnolt. Beside the board: the moves of the game (each one a way back to its
// position), a graph of Varnolt's scores over the game, a win-draw-loss bar and the evaluation's
// terms of the shown position with what the last move changed in each.
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from './node_modules/cm-chessboard/src/Chessboard.js';
import { Chess } from './node_modules/chess.js/dist/esm/chess.js';

const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const MOVETIME_WITHOUT_CLOCK = 2000;
// The graph's scale: pawns either way; a mate is drawn at the edge.
const GRAPH_PAWNS = 10;

// The threaded program where the page may share memory (cross-origin isolated), else the one on one
// thread. Analysis then gets every core but one, which is left to the page (up to the engine's
// limit of Threads).
// Should the threaded program fail to start (a browser that gives too little shared memory), the
// one-thread program takes its place before the page uses either.
const THREADS_MAX = 64;
let threaded = false;
let analysisThreads = 1;
let engine = null;

const $ = (id) => document.getElementById(id);

// The game's line: the position it started from and every move since (chess.js's verbose moves).
// `shown` is the number of those moves behind the shown position; the last one is the line's end.
let game = new Chess();
// The FEN the game started from; null for the standard start ("position startpos").
let startFen = null;
let shown = 0;
// What Varnolt said of each position of the line, by its number of moves: {kind, value, depth,
// wdl}, the score and the win-draw-loss share from White's side.
let verdicts = [];
let ready = false;
let gameOver = '';
// Every "go" is answered by one "bestmove", in order: what to do with each, oldest first. The
// search that runs is the first one; its info lines belong to it.
const searches = [];
// Options last sent, so that each is sent only when it changes.
const sentOptions = new Map();
const clock = { w: 0, b: 0, inc: 0, on: true, side: null, since: 0 };
// What the engine offers beyond the protocol's core: the win-draw-loss share on its info lines
// (the option UCI_ShowWDL) and the evaluation's terms (the command "eval").
const features = { wdl: false, eval: false };
// The evaluation's terms by FEN (null: asked, no answer yet), the FENs whose terms are still to be
// asked for, and the answers still to come, oldest first.
const breakdowns = new Map();
const evalWanted = [];
const evalAsked = [];
let evalBlock = null;

const board = new Chessboard($('board'), {
  position: game.fen(),
  assetsUrl: './node_modules/cm-chessboard/assets/',
  style: { animationDuration: 150 },
  orientation: COLOR.white,
});
board.enableMoveInput(onBoardInput);

// --- The engine

// Start-up: "uci" tells the options; an "eval" before the first "isready" tells whether the engine
// answers it in UCI mode.
let greeting = 'uci';

function startEngine(withThreads, why) {
  threaded = withThreads;
  analysisThreads = threaded ? Math.max(1, Math.min(THREADS_MAX, (navigator.hardwareConcurrency || 2) - 1)) : 1;
  engine = window.VarnoltEngine.create({ threads: threaded });
  window.varnolt = engine;
  document.body.dataset.build = threaded ? 'threads' : 'one-thread';
  $('engine-build').textContent = threaded
    ? `${analysisThreads} thread${analysisThreads > 1 ? 's' : ''} for analysis (shared memory)`
    : `One thread (${why})`;
  engine.addErrorListener((line) => {
    console.warn('varnolt:', line);
    // The program's abort, or the worker's fault; warnings on the way (a streaming compile that
    // falls back to a plain one) are no failure.
    if (threaded && greeting === 'uci' && /Aborted\(|Uncaught/.test(line)) {
      engine.terminate();
      startEngine(false, 'the threaded program did not start');
    }
  });
  engine.addListener(hear);
  engine.send('uci');
}

function hear(line) {
  if (readEvalLine(line)) return;
  if (line.startsWith('option name ') && greeting === 'uci') {
    if (/^option name UCI_ShowWDL type check/.test(line)) features.wdl = true;
  } else if (line === 'uciok' && greeting === 'uci') {
    greeting = 'isready';
    evalAsked.push(null);
    engine.send('eval');
    engine.send('isready');
  } else if (line === 'readyok' && !ready) {
    ready = true;
    greeting = '';
    if (features.wdl) setOption('UCI_ShowWDL', true);
    newGame();
  } else if (line.startsWith('bestmove')) {
    const search = searches.shift();
    if (search && !search.cancelled) search.done(line.split(' ')[1]);
    if (searches.every((s) => s.cancelled)) askForTerms();
  } else if (line.startsWith('info ') && line.includes(' pv ') && searches.length > 0) {
    const search = searches[0];
    if (!search.cancelled && search.info) search.info(parseInfo(line));
  }
}

if (window.VarnoltEngine.threadsAvailable()) startEngine(true);
else startEngine(false, 'the page is not cross-origin isolated');

// The lines of an "eval" answer, as the console prints them: a table from its heading to "Final
// eval", or the one line of a draw by material. True when `line` was one of them.
function readEvalLine(line) {
  if (evalBlock === null) {
    if (/^\s+White Black Total$/.test(line)) {
      evalBlock = [];
      return true;
    }
    if (!/^Drawn by material/.test(line)) return false;
    evalBlock = [];
  }
  evalBlock.push(line);
  if (!/^(Final eval|Drawn by material)/.test(line)) return true;
  const rows = parseBreakdown(evalBlock);
  evalBlock = null;
  const fen = evalAsked.shift();
  if (fen === null) {
    features.eval = true;
  } else if (fen !== undefined) {
    breakdowns.set(fen, rows);
    if (fen === fenAt(shown) || fen === fenAt(shown - 1)) showWhy();
  }
  return true;
}

// The rows of an "eval" answer: {name, white, black, total}, a side's figure null where the
// console prints "-"; a draw by material is one row named so.
function parseBreakdown(lines) {
  const rows = [];
  for (const text of lines) {
    const row = /^(\S.*?)\.{2,}\s+(-|-?\d+)\s+(-|-?\d+)\s+(-?\d+)$/.exec(text);
    if (row) {
      const number = (word) => (word === '-' ? null : Number(word));
      rows.push({ name: row[1], white: number(row[2]), black: number(row[3]), total: Number(row[4]) });
    } else if (/^Drawn by material/.test(text)) {
      rows.push({ name: 'Drawn by material', white: null, black: null, total: 0 });
    }
  }
  return rows;
}

function setOption(name, value) {
  if (sentOptions.get(name) === String(value)) return;
  sentOptions.set(name, String(value));
  engine.send(`setoption name ${name} value ${value}`);
}

// The line's moves up to `ply` moves, as the engine is told them.
function positionLine(ply) {
  const moves = game.history({ verbose: true }).slice(0, ply).map((m) => m.lan);
  return `position ${startFen ? 'fen ' + startFen : 'startpos'}${moves.length ? ' moves ' + moves.join(' ') : ''}`;
}

function go(ply, words, search) {
  askForTerms();
  engine.send(positionLine(ply));
  engine.send(`go ${words}`);
  searches.push(search);
}

// Ends whatever the engine is doing; the answers still to come are dropped.
function stopSearches() {
  if (searches.length === 0) return;
  for (const search of searches) search.cancelled = true;
  engine.send('stop');
  setAnalysing(false);
}

// Asks for the terms of the shown position and of the one before it, once each; only while no
// search runs, since a search drops such lines (after a "stop" the engine reads them once it stops).
function askForTerms() {
  if (!features.eval) return;
  for (const ply of [shown, shown - 1]) {
    const fen = fenAt(ply);
    if (fen && !breakdowns.has(fen) && !evalWanted.includes(fen)) evalWanted.push(fen);
  }
  if (!searches.every((s) => s.cancelled)) return;
  while (evalWanted.length > 0) {
    const fen = evalWanted.shift();
    breakdowns.set(fen, null);
    engine.send(`position fen ${fen}`);
    engine.send('eval');
    evalAsked.push(fen);
  }
}

function parseInfo(line) {
  const words = line.split(' ');
  const info = { multipv: 1 };
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'pv') {
      info.pv = words.slice(i + 1).filter(Boolean);
      break;
    }
    if (word === 'score') {
      info.scoreKind = words[++i];
      info.score = Number(words[++i]);
    } else if (word === 'wdl') {
      info.wdl = [Number(words[i + 1]), Number(words[i + 2]), Number(words[i + 3])];
      i += 3;
    } else if (['depth', 'multipv', 'nodes', 'nps', 'time'].includes(word)) {
      info[word] = Number(words[++i]);
    }
  }
  return info;
}

// --- The line and its positions

function fenAt(ply) {
  if (ply < 0 || ply > game.history().length) return null;
  if (ply === game.history().length) return game.fen();
  const moves = game.history({ verbose: true });
  return moves[ply].before;
}

function moveCount() { return game.history().length; }
function turnAt(ply) { return fenAt(ply).split(' ')[1]; }
function atEnd() { return shown === moveCount(); }

// What a search's first line says of its position, from White's side.
function verdictOf(info, ply) {
  const sign = turnAt(ply) === 'w' ? 1 : -1;
  const wdl = info.wdl ? (sign > 0 ? info.wdl.slice() : info.wdl.slice().reverse()) : null;
  return { kind: info.scoreKind, value: info.score * sign, depth: info.depth, wdl };
}

function record(ply, verdict) {
  verdicts[ply] = verdict;
  drawGraph();
  if (ply === shown) showWdl();
}

// Shows the position after `ply` moves of the line.
function showPly(ply) {
  ply = Math.max(0, Math.min(moveCount(), ply));
  if (ply === shown) return;
  shown = ply;
  board.setPosition(fenAt(shown), true);
  afterView();
  if (analysing()) startAnalysis();
}

function afterView() {
  showMoves();
  drawGraph();
  showWdl();
  askForTerms();
  showWhy();
  showStatus();
}

// --- Playing

function mode() { return $('mode').value; }
function humanColour() { return $('colour').value; }

function configureForPlay() {
  const level = $('level').value;
  setOption('MultiPV', 1);
  setOption('Threads', 1);
  setOption('UCI_LimitStrength', level !== 'full');
  if (level !== 'full') setOption('UCI_Elo', level);
}

function enginesTurn() {
  return ready && !gameOver && mode() === 'play' && game.turn() !== humanColour();
}

function think() {
  if (!enginesTurn() || searches.some((s) => !s.cancelled)) return;
  configureForPlay();
  const words = clock.on
    ? `wtime ${Math.max(1, Math.round(clock.w))} btime ${Math.max(1, Math.round(clock.b))} winc ${clock.inc} binc ${clock.inc}`
    : `movetime ${MOVETIME_WITHOUT_CLOCK}`;
  const ply = moveCount();
  const fen = game.fen();
  let last = null;
  $('lines').replaceChildren();
  $('analysis-stats').textContent = '';
  $('thinking-title').textContent = "Varnolt's thinking";
  go(ply, words, {
    info: (info) => {
      if (info.multipv !== 1) return;
      last = info;
      showThinking(info, fen);
      record(ply, verdictOf(info, ply));
    },
    done: (text) => {
      if (!enginesTurn() || !text || text === '0000') return;
      // The engine's move goes at the line's end, wherever the player is looking; the position
      // after it keeps the score the engine expected.
      shown = moveCount();
      if (playMove({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] }) && last) {
        record(ply + 1, verdictOf(last, ply));
      }
    },
  });
  showStatus();
}

function showThinking(info, fen) {
  $('analysis-stats').textContent =
    `depth ${info.depth}, ${Math.round(info.nps / 1000)} kN/s, ${(info.nodes / 1e6).toFixed(1)} M nodes`;
  $('lines').replaceChildren(lineItem(info, fen));
}

// Plays a move at the shown position (either side's); false when it is not legal. From a past
// position the line goes on from there: the moves after it are dropped.
function playMove(move) {
  let next = game;
  let note = '';
  if (!atEnd()) {
    next = lineUpTo(shown);
    note = `A new line from here: ${moveCount() - shown} later move${moveCount() - shown > 1 ? 's' : ''} dropped`;
  }
  let played;
  try {
    played = next.move(move);
  } catch {
    return false;
  }
  if (!played) return false;
  if (next !== game) {
    stopSearches();
    game = next;
    verdicts = verdicts.slice(0, shown + 1);
    gameOver = '';
  }
  clockMoved(played.color);
  shown = moveCount();
  afterChange(true, note);
  return true;
}

// The line's first `ply` moves as a game of their own.
function lineUpTo(ply) {
  const copy = new Chess(startFen || START_FEN);
  for (const move of game.history({ verbose: true }).slice(0, ply)) copy.move(move.san);
  return copy;
}

function afterChange(animated, note) {
  board.setPosition(fenAt(shown), animated);
  gameOver = gameOverText();
  $('pgn').value = game.pgn();
  if (gameOver) clock.side = null;
  afterView();
  if (analysing()) startAnalysis();
  else think();
  if (note) showStatus(note);
}

function gameOverText() {
  if (clock.on && mode() === 'play' && (clock.w <= 0 || clock.b <= 0)) return (clock.w <= 0 ? 'White' : 'Black') + ' lost on time';
  if (game.isCheckmate()) return 'Checkmate: ' + (game.turn() === 'w' ? 'Black' : 'White') + ' wins';
  if (game.isStalemate()) return 'Stalemate: a draw';
  if (game.isThreefoldRepetition()) return 'Threefold repetition: a draw';
  if (game.isInsufficientMaterial()) return 'Insufficient material: a draw';
  if (game.isDraw()) return 'Fifty-move rule: a draw';
  return '';
}

function canHumanMove(colour) {
  if (!ready) return false;
  if (atEnd() && gameOver) return false;
  const turn = turnAt(shown);
  if (mode() === 'analyse') return colour === turn;
  return colour === turn && colour === humanColour();
}

function onBoardInput(event) {
  if (event.type === INPUT_EVENT_TYPE.moveInputStarted) {
    return Boolean(event.piece) && canHumanMove(event.piece[0]);
  }
  if (event.type === INPUT_EVENT_TYPE.validateMoveInput) {
    const piece = board.getPiece(event.squareFrom);
    const promotion = piece && piece[1] === 'p' && /[18]$/.test(event.squareTo) ? 'q' : undefined;
    return playMove({ from: event.squareFrom, to: event.squareTo, promotion });
  }
  return true;
}

$('move-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const text = $('move-input').value.trim();
  if (!canHumanMove(turnAt(shown))) return;
  const coordinate = /^([a-h][1-8])([a-h][1-8])([qrbn]?)$/.exec(text);
  const ok = coordinate ? playMove({ from: coordinate[1], to: coordinate[2], promotion: coordinate[3] || undefined }) : playMove(text);
  if (ok) $('move-input').value = '';
  else showStatus(`"${text}" is not a legal move here`);
});

function newGame() {
  stopSearches();
  engine.send('ucinewgame');
  game = new Chess();
  startFen = null;
  shown = 0;
  verdicts = [];
  resetClock();
  board.setOrientation(humanColour() === 'w' || mode() === 'analyse' ? COLOR.white : COLOR.black);
  $('lines').replaceChildren();
  $('analysis-stats').textContent = '';
  afterChange(false);
}

function takeBack() {
  if (!ready) return;
  const wasAnalysing = analysing();
  stopSearches();
  if (moveCount() === 0) return;
  game.undo();
  // Against the engine, back to a position where it is the player's move.
  if (mode() === 'play' && game.turn() !== humanColour() && moveCount() > 0) game.undo();
  verdicts = verdicts.slice(0, moveCount() + 1);
  shown = moveCount();
  gameOver = '';
  if (wasAnalysing) setAnalysing(true);
  afterChange(false);
}

// --- The move list

function showMoves() {
  const list = $('moves');
  const moves = game.history({ verbose: true });
  const items = [];
  const firstBlack = moves.length > 0 && moves[0].color === 'b';
  const firstNumber = Number((startFen || START_FEN).split(' ')[5]) || 1;
  moves.forEach((move, i) => {
    if (move.color === 'w' || (i === 0 && firstBlack)) {
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = `${firstNumber + Math.floor((i + (firstBlack ? 1 : 0)) / 2)}.${move.color === 'b' ? '..' : ''}`;
      items.push(number);
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'move';
    button.dataset.ply = String(i + 1);
    button.textContent = move.san;
    if (i + 1 === shown) button.setAttribute('aria-current', 'true');
    items.push(button);
  });
  list.replaceChildren(...items);
  const current = list.querySelector('[aria-current]');
  if (current) current.scrollIntoView({ block: 'nearest' });
  $('ply-first').disabled = $('ply-back').disabled = shown === 0;
  $('ply-forward').disabled = $('ply-last').disabled = atEnd();
}

$('moves').addEventListener('click', (event) => {
  const button = event.target.closest('button.move');
  if (button) showPly(Number(button.dataset.ply));
});
$('ply-first').addEventListener('click', () => showPly(0));
$('ply-back').addEventListener('click', () => showPly(shown - 1));
$('ply-forward').addEventListener('click', () => showPly(shown + 1));
$('ply-last').addEventListener('click', () => showPly(moveCount()));
document.addEventListener('keydown', (event) => {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.target.closest('input, textarea, select')) return;
  const to = { ArrowLeft: shown - 1, ArrowRight: shown + 1, Home: 0, End: moveCount() }[event.key];
  if (to === undefined) return;
  event.preventDefault();
  showPly(to);
});

// --- The graph of the scores, from White's side

function graphValue(verdict) {
  if (verdict.kind === 'mate') return verdict.value > 0 ? GRAPH_PAWNS : -GRAPH_PAWNS;
  return Math.max(-GRAPH_PAWNS, Math.min(GRAPH_PAWNS, verdict.value / 100));
}

function drawGraph() {
  const svg = $('graph');
  const ns = 'http://www.w3.org/2000/svg';
  // Drawn at the size it is shown, so that the points stay round.
  const width = Math.max(100, Math.round(svg.getBoundingClientRect().width) || 400);
  const height = 90;
  svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  const plies = Math.max(1, moveCount());
  const margin = 5;
  const x = (ply) => margin + (ply / plies) * (width - 2 * margin);
  const y = (value) => height / 2 - (value / GRAPH_PAWNS) * (height / 2);
  const element = (name, attributes) => {
    const made = document.createElementNS(ns, name);
    for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, String(value));
    return made;
  };
  const parts = [element('rect', { class: 'black-side', x: 0, y: 0, width, height })];
  parts.push(element('rect', { class: 'white-side', x: 0, y: height / 2, width, height: height / 2 }));
  parts.push(element('line', { class: 'axis', x1: 0, y1: height / 2, x2: width, y2: height / 2 }));
  const points = [];
  for (let ply = 1; ply <= moveCount(); ply++) if (verdicts[ply]) points.push([ply, graphValue(verdicts[ply])]);
  if (points.length > 0) {
    const path = points.map(([ply, value]) => `${x(ply).toFixed(1)},${y(value).toFixed(1)}`).join(' ');
    parts.push(element('polyline', { class: 'curve', points: path }));
  }
  parts.push(element('line', { class: 'cursor', x1: x(shown), y1: 0, x2: x(shown), y2: height }));
  for (const [ply, value] of points) {
    const verdict = verdicts[ply];
    const dot = element('circle', { class: verdict.kind === 'mate' ? 'point mate' : 'point', cx: x(ply), cy: y(value), r: 3 });
    dot.dataset.ply = String(ply);
    const title = element('title', {});
    title.textContent = `${moveName(ply)}: ${scoreText(verdict)}`;
    dot.append(title);
    parts.push(dot);
  }
  svg.replaceChildren(...parts);
}

window.addEventListener('resize', drawGraph);
$('graph').addEventListener('click', (event) => {
  const box = $('graph').getBoundingClientRect();
  if (box.width === 0 || moveCount() === 0) return;
  const margin = 5;
  const at = (event.clientX - box.left - margin) / Math.max(1, box.width - 2 * margin);
  showPly(Math.round(at * Math.max(1, moveCount())));
});

function moveName(ply) {
  if (ply === 0) return 'The start';
  const move = game.history({ verbose: true })[ply - 1];
  const number = Number(move.before.split(' ')[5]);
  return `${number}.${move.color === 'b' ? '..' : ''} ${move.san}`;
}

function scoreText(verdict) {
  if (verdict.kind === 'mate') return `#${verdict.value}`;
  return `${verdict.value >= 0 ? '+' : ''}${(verdict.value / 100).toFixed(2)}`;
}

// --- The win-draw-loss bar, from White's side

function showWdl() {
  const verdict = verdicts[shown];
  const bar = $('wdl');
  const wdl = verdict && verdict.wdl;
  bar.hidden = !wdl;
  if (!wdl) return;
  // Whole percents that add up to 100: the largest remainders get the points left over.
  const exact = wdl.map((permille) => permille / 10);
  const whole = exact.map(Math.floor);
  let left = 100 - whole.reduce((a, b) => a + b, 0);
  [...exact.keys()].sort((a, b) => (exact[b] - whole[b]) - (exact[a] - whole[a])).forEach((i) => {
    if (left > 0) { whole[i]++; left--; }
  });
  const names = ['White wins', 'Draw', 'Black wins'];
  bar.querySelectorAll('.part').forEach((part, i) => {
    part.style.width = `${exact[i]}%`;
    part.dataset.percent = String(whole[i]);
    part.textContent = whole[i] >= 8 ? `${whole[i]}%` : '';
    part.title = `${names[i]}: ${whole[i]} %`;
  });
  bar.setAttribute('aria-label', names.map((name, i) => `${name} ${whole[i]} %`).join(', '));
}

// --- Why: the evaluation's terms of the shown position

function showWhy() {
  const table = $('why');
  const note = $('why-note');
  if (!features.eval) {
    table.hidden = true;
    note.textContent = ready ? 'This engine gives no evaluation terms in UCI mode (the "eval" command).' : '';
    return;
  }
  const rows = breakdowns.get(fenAt(shown));
  if (!rows) {
    table.hidden = true;
    note.textContent = 'Evaluating…';
    return;
  }
  const before = shown > 0 ? breakdowns.get(fenAt(shown - 1)) : null;
  const previous = new Map((before || []).map((row) => [row.name, row]));
  const body = table.tBodies[0];
  body.replaceChildren(...rows.map((row) => {
    const tr = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = row.name;
    tr.append(name);
    const old = previous.get(row.name);
    for (const side of ['white', 'black', 'total']) {
      const cell = document.createElement('td');
      cell.className = side;
      const value = document.createElement('span');
      value.className = 'value';
      value.textContent = row[side] === null ? '–' : String(row[side]);
      cell.append(value);
      if (old && row[side] !== null && old[side] !== null && row[side] !== old[side]) {
        const change = document.createElement('span');
        const by = row[side] - old[side];
        change.className = by > 0 ? 'change up' : 'change down';
        change.textContent = `${by > 0 ? '+' : ''}${by}`;
        change.title = `${by > 0 ? 'up' : 'down'} by ${Math.abs(by)} with ${moveName(shown)}`;
        cell.append(change);
      }
      tr.append(cell);
    }
    return tr;
  }));
  table.hidden = false;
  note.textContent = shown > 0 && before
    ? `Centipawns. The small figures: what ${moveName(shown)} changed.`
    : 'Centipawns.';
}

// --- Clocks

function resetClock() {
  const [base, inc] = $('clock').value.split('+');
  clock.on = base !== 'none';
  clock.w = clock.b = clock.on ? Number(base) * 1000 : 0;
  clock.inc = clock.on ? Number(inc) * 1000 : 0;
  clock.side = null;
  showClocks();
}

function clockMoved(colour) {
  if (!clock.on || mode() !== 'play') return;
  settleClock();
  if (clock.side !== null) clock[colour] += clock.inc;
  clock.side = colour === 'w' ? 'b' : 'w';
  clock.since = performance.now();
}

function settleClock() {
  if (clock.side === null) return;
  const now = performance.now();
  clock[clock.side] -= now - clock.since;
  clock.since = now;
}

function showClocks() {
  const text = (ms) => {
    const s = Math.max(0, Math.ceil(ms / 1000));
    return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
  };
  const bottom = board.getOrientation() === COLOR.white ? 'w' : 'b';
  const top = bottom === 'w' ? 'b' : 'w';
  const clockShown = clock.on && mode() === 'play';
  $('clock-top').textContent = clockShown ? `${top === 'w' ? 'White' : 'Black'} ${text(clock[top])}` : '';
  $('clock-bottom').textContent = clockShown ? `${bottom === 'w' ? 'White' : 'Black'} ${text(clock[bottom])}` : '';
  $('clock-top').classList.toggle('running', clock.side === top);
  $('clock-bottom').classList.toggle('running', clock.side === bottom);
}

setInterval(() => {
  if (clock.side === null) return;
  settleClock();
  showClocks();
  if (clock[clock.side] <= 0 && !gameOver) {
    stopSearches();
    gameOver = gameOverText();
    clock.side = null;
    showStatus();
  }
}, 200);

// --- Analysis

function analysing() { return $('analyse').getAttribute('aria-pressed') === 'true'; }

function setAnalysing(on) {
  $('analyse').setAttribute('aria-pressed', String(on));
  $('analyse').textContent = on ? 'Stop analysis' : 'Start analysis';
}

// Analyses the shown position.
function startAnalysis() {
  stopSearches();
  if (!ready) return;
  if (mode() !== 'analyse') {
    $('mode').value = 'analyse';
    clock.side = null;
  }
  setAnalysing(true);
  setOption('UCI_LimitStrength', false);
  setOption('Threads', analysisThreads);
  setOption('MultiPV', $('multipv').value);
  $('thinking-title').textContent = 'Analysis';
  const lines = [];
  const ply = shown;
  const fen = fenAt(ply);
  go(ply, 'infinite', {
    info: (info) => {
      lines[info.multipv - 1] = info;
      $('analysis-stats').textContent =
        `depth ${info.depth}, ${Math.round(info.nps / 1000)} kN/s, ${(info.nodes / 1e6).toFixed(1)} M nodes`;
      $('lines').replaceChildren(...lines.filter(Boolean).map((line) => lineItem(line, fen)));
      if (info.multipv === 1) record(ply, verdictOf(info, ply));
    },
    done: () => {},
  });
  showStatus();
}

function lineItem(info, fen) {
  const item = document.createElement('li');
  const score = document.createElement('span');
  score.className = 'score';
  const sign = fen.split(' ')[1] === 'w' ? 1 : -1;
  if (info.scoreKind === 'mate') score.textContent = `#${info.score * sign}`;
  else score.textContent = `${info.score * sign >= 0 ? '+' : ''}${((info.score * sign) / 100).toFixed(2)}`;
  const replay = new Chess(fen);
  const san = [];
  for (const text of info.pv || []) {
    try {
      san.push(replay.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] }).san);
    } catch {
      break;
    }
  }
  item.append(score, ` [${info.depth}] `, san.join(' '));
  return item;
}

$('analyse').addEventListener('click', () => {
  if (analysing()) {
    stopSearches();
    showStatus();
  } else {
    startAnalysis();
  }
});
$('multipv').addEventListener('change', () => { if (analysing()) startAnalysis(); });

// --- FEN and PGN

function load(text) {
  text = text.trim();
  if (!text) return;
  let loaded;
  try {
    loaded = new Chess(text);
  } catch {
    loaded = new Chess();
    try {
      loaded.loadPgn(text);
    } catch {
      showStatus('Neither a FEN nor a PGN');
      return;
    }
  }
  stopSearches();
  const first = new Chess(loaded.fen());
  try {
    first.loadPgn(loaded.pgn());
    while (first.undo()) { /* back to the first position */ }
  } catch { /* a position without moves */ }
  game = loaded;
  startFen = first.fen() === START_FEN ? null : first.fen();
  shown = moveCount();
  verdicts = [];
  engine.send('ucinewgame');
  gameOver = '';
  resetClock();
  afterChange(false);
}

$('load').addEventListener('click', () => load($('pasted').value));
$('copy-pgn').addEventListener('click', async () => {
  $('pgn').value = game.pgn();
  try {
    await navigator.clipboard.writeText(game.pgn());
    showStatus('PGN copied');
  } catch {
    $('pgn').select();
    showStatus('PGN selected below: copy it with Ctrl+C');
  }
});

// --- The rest of the controls

$('new-game').addEventListener('click', newGame);
$('take-back').addEventListener('click', takeBack);
$('flip').addEventListener('click', async () => {
  await board.setOrientation(board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white);
  showClocks();
});
$('colour').addEventListener('change', newGame);
$('clock').addEventListener('change', newGame);
$('mode').addEventListener('change', () => {
  if (mode() === 'play') {
    stopSearches();
    think();
  }
  showClocks();
  showStatus();
});

function showStatus(note) {
  let text;
  if (note) text = note;
  else if (!ready) text = 'Starting the engine…';
  else if (!atEnd()) text = `After ${moveName(shown)} (${shown} of ${moveCount()}): ${turnAt(shown) === 'w' ? 'White' : 'Black'} to move`;
  else if (gameOver) text = gameOver;
  else if (analysing()) text = 'Analysing';
  else if (enginesTurn()) text = 'Varnolt is thinking…';
  else text = `${game.turn() === 'w' ? 'White' : 'Black'} to move`;
  $('status').textContent = text;
  showClocks();
}

// --- Offline: the service worker keeps every file this page loaded, the engine's among them.

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('service-worker.js').then(() => navigator.serviceWorker.ready).then((registration) => {
    const engineFiles = threaded
      ? ['varnolt-worker.js', 'varnolt-threads.js', 'varnolt-threads.wasm', 'varnolt-threads.worker.js']
      : ['varnolt-worker.js', 'varnolt.js', 'varnolt.wasm'];
    const files = new Set([location.href.replace(/[?#].*$/, ''), ...engineFiles.map((name) => new URL(name, location.href).href)]);
    for (const entry of performance.getEntriesByType('resource')) {
      if (entry.name.startsWith(location.origin)) files.add(entry.name);
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => { document.body.dataset.offline = event.data.ok ? 'ready' : 'failed'; };
    registration.active.postMessage({ keep: [...files] }, [channel.port2]);
  }).catch((error) => console.warn('No offline copy:', String(error)));
}
