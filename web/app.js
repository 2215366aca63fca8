// The page: a game against Varnolt or the analysis of a position, on one board. chess.js keeps the
// game (rules, SAN, FEN and PGN); cm-chessboard draws it and takes the clicks; the engine runs in a
// worker and is spoken to in UCI lines only, through the same object that other pages and the tests
// use, window.varnolt.
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from './node_modules/cm-chessboard/src/Chessboard.js';
import { Chess } from './node_modules/chess.js/dist/esm/chess.js';

const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const MOVETIME_WITHOUT_CLOCK = 2000;

const engine = window.VarnoltEngine.create();
window.varnolt = engine;

const $ = (id) => document.getElementById(id);

let game = new Chess();
// The FEN the game started from; null for the standard start ("position startpos").
let startFen = null;
let ready = false;
let gameOver = '';
// Every "go" is answered by one "bestmove", in order: what to do with each, oldest first. The
// search that runs is the first one; its info lines belong to it.
const searches = [];
// Options last sent, so that each is sent only when it changes.
const sentOptions = new Map();
const clock = { w: 0, b: 0, inc: 0, on: true, side: null, since: 0 };

const board = new Chessboard($('board'), {
  position: game.fen(),
  assetsUrl: './node_modules/cm-chessboard/assets/',
  style: { animationDuration: 150 },
  orientation: COLOR.white,
});
board.enableMoveInput(onBoardInput);

// --- The engine

engine.addErrorListener((line) => console.warn('varnolt:', line));
engine.addListener((line) => {
  if (line === 'uciok') {
    engine.send('isready');
  } else if (line === 'readyok' && !ready) {
    ready = true;
    newGame();
  } else if (line.startsWith('bestmove')) {
    const search = searches.shift();
    if (search && !search.cancelled) search.done(line.split(' ')[1]);
  } else if (line.startsWith('info ') && line.includes(' pv ') && searches.length > 0) {
    const search = searches[0];
    if (!search.cancelled && search.info) search.info(parseInfo(line));
  }
});
engine.send('uci');

function setOption(name, value) {
  if (sentOptions.get(name) === String(value)) return;
  sentOptions.set(name, String(value));
  engine.send(`setoption name ${name} value ${value}`);
}

function positionLine() {
  const moves = game.history({ verbose: true }).map((m) => m.lan);
  return `position ${startFen ? 'fen ' + startFen : 'startpos'}${moves.length ? ' moves ' + moves.join(' ') : ''}`;
}

function go(words, search) {
  engine.send(positionLine());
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
    } else if (['depth', 'multipv', 'nodes', 'nps', 'time'].includes(word)) {
      info[word] = Number(words[++i]);
    }
  }
  return info;
}

// --- Playing

function mode() { return $('mode').value; }
function humanColour() { return $('colour').value; }

function configureForPlay() {
  const level = $('level').value;
  setOption('MultiPV', 1);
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
  go(words, {
    done: (text) => {
      if (!enginesTurn() || !text || text === '0000') return;
      playMove({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    },
  });
  showStatus();
}

// Plays a move on the game (either side's); false when it is not legal.
function playMove(move) {
  let played;
  try {
    played = game.move(move);
  } catch {
    return false;
  }
  if (!played) return false;
  clockMoved(played.color);
  afterChange(true);
  return true;
}

function afterChange(animated) {
  board.setPosition(game.fen(), animated);
  gameOver = gameOverText();
  $('pgn').value = game.pgn();
  if (gameOver) clock.side = null;
  showStatus();
  if (analysing()) startAnalysis();
  else think();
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
  if (!ready || gameOver) return false;
  if (mode() === 'analyse') return colour === game.turn();
  return colour === game.turn() && colour === humanColour();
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
  if (!canHumanMove(game.turn())) return;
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
  if (game.history().length === 0) return;
  game.undo();
  // Against the engine, back to a position where it is the player's move.
  if (mode() === 'play' && game.turn() !== humanColour() && game.history().length > 0) game.undo();
  gameOver = '';
  if (wasAnalysing) setAnalysing(true);
  afterChange(false);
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
  const shown = clock.on && mode() === 'play';
  $('clock-top').textContent = shown ? `${top === 'w' ? 'White' : 'Black'} ${text(clock[top])}` : '';
  $('clock-bottom').textContent = shown ? `${bottom === 'w' ? 'White' : 'Black'} ${text(clock[bottom])}` : '';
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

function startAnalysis() {
  stopSearches();
  if (!ready) return;
  if (mode() !== 'analyse') {
    $('mode').value = 'analyse';
    clock.side = null;
  }
  setAnalysing(true);
  setOption('UCI_LimitStrength', false);
  setOption('MultiPV', $('multipv').value);
  const shown = [];
  const fen = game.fen();
  const whiteToMove = game.turn() === 'w';
  go('infinite', {
    info: (info) => {
      shown[info.multipv - 1] = info;
      $('analysis-stats').textContent =
        `depth ${info.depth}, ${Math.round(info.nps / 1000)} kN/s, ${(info.nodes / 1e6).toFixed(1)} M nodes`;
      $('lines').replaceChildren(...shown.filter(Boolean).map((line) => lineItem(line, fen, whiteToMove)));
    },
    done: () => {},
  });
  showStatus();
}

function lineItem(info, fen, whiteToMove) {
  const item = document.createElement('li');
  const score = document.createElement('span');
  score.className = 'score';
  const sign = whiteToMove ? 1 : -1;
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
  else if (gameOver) text = gameOver;
  else if (analysing()) text = 'Analysing';
  else if (enginesTurn()) text = 'Varnolt is thinking…';
  else text = `${game.turn() === 'w' ? 'White' : 'Black'} to move`;
  $('status').textContent = text;
  showClocks();
}
