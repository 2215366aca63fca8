#!/usr/bin/env python3
"""Plays a match of Varnolt against another UCI engine and referees every move.

Every game starts from its own opening: random 4-8 ply openings drawn with a fixed seed from
the referee's legal-move lists, all distinct, each played once (Varnolt takes White in the even
games). With --fens FILE the games start instead from the positions of that file (one FEN a line,
blank lines and lines from '#' on ignored), each played twice with the colours swapped. The referee is an outside engine process (by default the same program as the opponent)
asked only for facts: the legal moves of a position ("go perft 1"), its FEN and its checkers ("d"). Mate,
stalemate, the fifty-move rule, threefold repetition and insufficient material are judged here.

Both engines run on a strict clock (default 10 s + 0.1 s per move, measured by this script from
"go" to "bestmove", no lag forgiven); with --movestogo the clock is filled again every that many
moves; with --odds K Varnolt's clock and increment are K times the opponent's (a time-odds
match: what more thinking time is worth). Reported: wins, draws and losses of Varnolt, its score
and Elo difference with a 95% interval, the faults (illegal moves, crashes, hangs, that is no
answer long after the clock ran out, and time forfeits), and for each side the worst move against
its clock: the most a move went past the clock, or the least time a move left on it.

    python3 tools/match.py --games 100 --concurrency 6
    python3 tools/match.py --opponent build/varnolt --opponent-option none --base 1 --inc 0.1
    python3 tools/match.py --fens endings.fen --opponent build/varnolt --opponent-option none
"""

import argparse
import math
import os
import queue
import random
import re
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class EngineGone(Exception):
    """The engine process ended or closed its output."""


class Engine:
    """A UCI engine process; lines of its output are read by a thread into a queue."""

    def __init__(self, command, cwd, name, stderr_path=None):
        self.name = name
        self.stderr_file = open(stderr_path, "w") if stderr_path else subprocess.DEVNULL
        self.proc = subprocess.Popen([command], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.stderr_file, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text):
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError) as e:
            raise EngineGone(str(e))

    def read_until(self, predicate, timeout):
        """Lines up to the one that satisfies predicate; None on time out."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            if line is None:
                raise EngineGone("output closed")
            seen.append(line)
            if predicate(line):
                return seen

    def handshake(self, options):
        self.send("uci")
        if self.read_until(lambda l: l == "uciok", 30) is None:
            raise EngineGone("no uciok")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.sync()

    def sync(self, timeout=30):
        self.send("isready")
        if self.read_until(lambda l: l == "readyok", timeout) is None:
            raise EngineGone("no readyok")

    def close(self):
        try:
            self.send("quit")
            self.proc.stdin.close()
        except (EngineGone, OSError):
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        if self.stderr_file is not subprocess.DEVNULL:
            self.stderr_file.close()

    def exit_status(self):
        return self.proc.poll()


class Referee:
    """Asks an outside engine for the legal moves, FEN and checkers of a position."""

    def __init__(self, command, cwd):
        self.engine = Engine(command, cwd, "referee")
        self.engine.handshake([("Threads", 1), ("Hash", 1)])

    def facts(self, moves, start=None):
        self.engine.send(position(start, moves))
        self.engine.send("go perft 1")
        lines = self.engine.read_until(lambda l: l.startswith("Nodes searched"), 60)
        if lines is None:
            raise RuntimeError("referee gave no perft answer")
        legal = set()
        for line in lines:
            if ":" in line and not line.startswith("Nodes"):
                legal.add(line.split(":")[0].strip())
        self.engine.send("d")
        lines = self.engine.read_until(lambda l: l.startswith("Checkers:"), 60)
        if lines is None:
            raise RuntimeError("referee gave no board")
        fen = next(l[5:].strip() for l in lines if l.startswith("Fen: "))
        checkers = lines[-1][len("Checkers:"):].strip()
        return legal, fen, checkers != ""

    def close(self):
        self.engine.close()


MATE_SCORE = 100000


def last_score(lines):
    """The score of the last info line with one, for the side that moved: centipawns, a mate as
    +-MATE_SCORE; None when no line gave one."""
    for line in reversed(lines):
        m = re.search(r" score (cp|mate) (-?\d+)", line)
        if m:
            value = int(m.group(2))
            if m.group(1) == "mate":
                return MATE_SCORE if value > 0 else -MATE_SCORE
            return value
    return None


class Adjudicator:
    """Ends a game early where both engines' own scores agree, as testers' match runners do: a
    loss once the loser has seen at most -resign_score for resign_moves moves in a row and the
    winner at least +resign_score for as many; a draw from move draw_after on once both have
    seen at most draw_score either way for draw_moves moves in a row. Off when the counts are 0."""

    def __init__(self, args):
        self.args = args
        self.scores = ([], [])  # each side's scores, its own view, newest last

    def record(self, side, score, plies):
        mine = self.scores[side]
        mine.append(score)
        a = self.args
        if a.resign_moves > 0:
            for loser in (0, 1):
                lost = self._streak(loser, a.resign_moves, lambda v: v <= -a.resign_score)
                won = self._streak(1 - loser, a.resign_moves, lambda v: v >= a.resign_score)
                if lost and won:
                    return ("0-1" if loser == 0 else "1-0"), "adjudicated: both scores agree on the winner"
        if a.draw_moves > 0 and plies >= 2 * a.draw_after:
            if all(self._streak(s, a.draw_moves, lambda v: abs(v) <= a.draw_score) for s in (0, 1)):
                return "1/2-1/2", "adjudicated: both scores near zero"
        return None

    def _streak(self, side, count, holds):
        tail = self.scores[side][-count:]
        return len(tail) == count and all(v is not None and holds(v) for v in tail)


def position(start, moves):
    """The UCI position command: from the start position, or from the FEN `start`."""
    text = f"position fen {start}" if start else "position startpos"
    return text + (" moves " + " ".join(moves) if moves else "")


def read_fens(path):
    """The positions of a file, one FEN a line; '#' starts a comment."""
    fens = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                fens.append(line)
    return fens


def insufficient_material(fen):
    placement = fen.split()[0]
    pieces = [c for c in placement if c.isalpha() and c not in "kK"]
    if not pieces:
        return True
    if len(pieces) == 1 and pieces[0] in "nNbB":
        return True
    if all(c in "bB" for c in pieces):
        # Bishops all on squares of one colour.
        colours = set()
        rank = 7
        for row in placement.split("/"):
            file = 0
            for c in row:
                if c.isdigit():
                    file += int(c)
                else:
                    if c in "bB":
                        colours.add((rank + file) % 2)
                    file += 1
            rank -= 1
        return len(colours) == 1
    return False


def make_openings(command, cwd, count, seed):
    """Distinct random openings of 4 to 8 plies that do not end the game."""
    rng = random.Random(seed)
    referee = Referee(command, cwd)
    openings, seen = [], set()
    try:
        while len(openings) < count:
            plies = rng.randint(4, 8)
            moves = []
            ok = True
            for _ in range(plies):
                legal, _, _ = referee.facts(moves)
                if not legal:
                    ok = False
                    break
                moves.append(rng.choice(sorted(legal)))
            if not ok or tuple(moves) in seen:
                continue
            legal, _, _ = referee.facts(moves)
            if not legal:
                continue
            seen.add(tuple(moves))
            openings.append(moves)
    finally:
        referee.close()
    return openings


class Result:
    def __init__(self, index, opening, varnolt_white, start):
        self.index = index
        self.opening = opening
        self.varnolt_white = varnolt_white
        self.start = start  # the FEN the game starts from, None for the start position
        self.moves = list(opening)
        self.outcome = None  # "1-0", "0-1", "1/2-1/2"
        self.reason = ""
        self.fault = None  # (side, kind) with side "varnolt" or "opponent"


def play_game(args, index, opening, varnolt_white, out_dir, start=None):
    res = Result(index, opening, varnolt_white, start)
    res.worst = {"varnolt": None, "opponent": None}  # largest (spent - clock) of a move, ms
    work = tempfile.mkdtemp(prefix="match-", dir=out_dir)
    names = ("varnolt", "opponent") if varnolt_white else ("opponent", "varnolt")
    engines = {}
    referee = None
    try:
        engines["varnolt"] = Engine(args.engine, work, "varnolt", os.path.join(work, "varnolt.stderr"))
        engines["opponent"] = Engine(args.opponent, work, "opponent")
        engines["varnolt"].handshake([("Hash", 16)] + args.engine_options)
        engines["opponent"].handshake(args.opponent_options)
        referee = Referee(args.referee, work)
        for e in engines.values():
            e.send("ucinewgame")
            e.sync()
        # White's and Black's: clock and increment in milliseconds, Varnolt's times the odds.
        share = [args.odds if name == "varnolt" else 1.0 for name in names]
        clock = [args.base * 1000.0 * share[0], args.base * 1000.0 * share[1]]
        inc = [args.inc * 1000.0 * share[0], args.inc * 1000.0 * share[1]]
        made = [0, 0]  # moves each side made since the start
        adjudicator = Adjudicator(args)
        counts = {}
        while True:
            legal, fen, in_check = referee.facts(res.moves, start)
            fields = fen.split()
            key = " ".join(fields[:4])
            counts[key] = counts.get(key, 0) + 1
            side = 0 if fields[1] == "w" else 1
            if not legal:
                if in_check:
                    res.outcome, res.reason = ("0-1" if side == 0 else "1-0"), "checkmate"
                else:
                    res.outcome, res.reason = "1/2-1/2", "stalemate"
                break
            if int(fields[4]) >= 100:
                res.outcome, res.reason = "1/2-1/2", "fifty-move rule"
                break
            if counts[key] >= 3:
                res.outcome, res.reason = "1/2-1/2", "threefold repetition"
                break
            if insufficient_material(fen):
                res.outcome, res.reason = "1/2-1/2", "insufficient material"
                break
            if len(res.moves) >= args.max_plies:
                res.outcome, res.reason = "1/2-1/2", "adjudicated at the ply limit"
                break
            who = names[side]
            eng = engines[who]
            eng.send(position(start, res.moves))
            go = f"go wtime {int(clock[0])} btime {int(clock[1])} winc {int(inc[0])} binc {int(inc[1])}"
            if args.movestogo:
                go += f" movestogo {args.movestogo - made[side] % args.movestogo}"
            eng.send(go)
            started = time.monotonic()
            try:
                lines = eng.read_until(lambda l: l.startswith("bestmove"), clock[side] / 1000.0 + args.hang_grace)
            except EngineGone:
                res.fault, res.outcome = (who, "crash"), ("0-1" if side == 0 else "1-0")
                res.reason = f"{who} crashed (exit status {eng.exit_status()})"
                break
            spent = (time.monotonic() - started) * 1000.0
            if lines is None:
                res.fault, res.outcome = (who, "hang"), ("0-1" if side == 0 else "1-0")
                res.reason = f"{who} gave no bestmove"
                break
            over = spent - clock[side]
            if res.worst[who] is None or over > res.worst[who]:
                res.worst[who] = over
            clock[side] -= spent
            if clock[side] < 0:
                res.fault, res.outcome = (who, "time forfeit"), ("0-1" if side == 0 else "1-0")
                res.reason = f"{who} lost on time ({-clock[side]:.0f} ms over)"
                break
            clock[side] += inc[side]
            made[side] += 1
            if args.movestogo and made[side] % args.movestogo == 0:
                clock[side] += args.base * 1000.0 * share[side]
            words = lines[-1].split()
            move = words[1] if len(words) > 1 else ""
            if move not in legal:
                res.fault, res.outcome = (who, "illegal move"), ("0-1" if side == 0 else "1-0")
                res.reason = f"{who} played illegal {move!r} in {fen}"
                break
            res.moves.append(move)
            verdict = adjudicator.record(side, last_score(lines), len(res.moves))
            if verdict:
                res.outcome, res.reason = verdict
                break
    except EngineGone as e:
        res.fault = ("setup", "crash")
        res.reason = f"an engine failed: {e}"
    finally:
        for e in engines.values():
            e.close()
        if referee:
            referee.close()
        with open(os.path.join(work, "game.txt"), "w") as f:
            f.write(f"Varnolt {'White' if varnolt_white else 'Black'} {res.outcome} {res.reason}\n")
            if start:
                f.write(f"from {start}\n")
            f.write(" ".join(res.moves) + "\n")
    return res


def elo(score):
    score = min(max(score, 1e-6), 1 - 1e-6)
    return -400 * math.log10(1 / score - 1)


def elo_text(wins, draws, losses):
    """The Elo difference of a score with its 95% interval, from the spread of the game results."""
    n = wins + draws + losses
    if n == 0:
        return "n/a"
    mean = (wins + draws / 2) / n
    var = (wins * (1 - mean) ** 2 + draws * (0.5 - mean) ** 2 + losses * (0 - mean) ** 2) / n
    half = 1.96 * math.sqrt(var / n)
    lo, hi = elo(mean - half), elo(mean + half)
    return f"{elo(mean):+.0f} [{lo:+.0f}, {hi:+.0f}]"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--engine", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--opponent", default="/usr/games/stockfish")
    p.add_argument("--referee", default="/usr/games/stockfish")
    p.add_argument("--elo", type=int, default=1350)
    p.add_argument("--games", type=int, default=100)
    p.add_argument("--fens", help="a file of start positions, each played with both colours (overrides --games)")
    p.add_argument("--concurrency", type=int, default=6)
    p.add_argument("--base", type=float, default=10.0, help="seconds on each clock")
    p.add_argument("--inc", type=float, default=0.1, help="seconds added per move")
    p.add_argument("--seed", type=int, default=20261222)
    p.add_argument("--max-plies", type=int, default=600)
    p.add_argument("--hang-grace", type=float, default=10.0, help="seconds past the clock before a hang")
    p.add_argument("--out", default=os.path.join(ROOT, "build-bench", "out"))
    p.add_argument("--odds", type=float, default=1.0, help="Varnolt's clock and increment are this times the opponent's")
    p.add_argument("--movestogo", type=int, default=0, help="moves per control; the clock is filled again after them")
    p.add_argument("--resign-score", type=int, default=1000, help="centipawns for --resign-moves")
    p.add_argument("--resign-moves", type=int, default=0,
                   help="adjudicate a loss after this many moves of each side agreeing (0: never)")
    p.add_argument("--draw-score", type=int, default=10, help="centipawns for --draw-moves")
    p.add_argument("--draw-moves", type=int, default=0,
                   help="adjudicate a draw after this many moves of each side near zero (0: never)")
    p.add_argument("--draw-after", type=int, default=40, help="the move number draws may be adjudicated from")
    p.add_argument("--engine-option", action="append", default=[], metavar="NAME=VALUE",
                   help="a setoption for Varnolt (repeatable)")
    p.add_argument("--opponent-option", action="append", default=[], metavar="NAME=VALUE",
                   help="setoptions for the opponent instead of one thread, Hash 16 and the Elo limit; 'none' for none")
    args = p.parse_args()
    if not (args.odds > 0 and math.isfinite(args.odds)):
        p.error("--odds must be a number above 0")

    def options(pairs):
        return [tuple(x.split("=", 1)) for x in pairs if x != "none"]
    args.engine_options = options(args.engine_option)
    if args.opponent_option:
        args.opponent_options = options(args.opponent_option)
    else:
        args.opponent_options = [("Threads", 1), ("Hash", 16), ("UCI_LimitStrength", "true"), ("UCI_Elo", args.elo)]

    # The engines run in their own working folders.
    args.engine, args.opponent, args.referee = (os.path.abspath(x) for x in (args.engine, args.opponent, args.referee))
    for path in (args.engine, args.opponent, args.referee):
        if not os.access(path, os.X_OK):
            sys.exit(f"not an executable: {path}")
    os.makedirs(args.out, exist_ok=True)
    out_dir = tempfile.mkdtemp(prefix="match-", dir=args.out)

    begun = time.monotonic()
    if args.fens:
        starts = [fen for fen in read_fens(args.fens) for _ in (0, 1)]
        openings = [[] for _ in starts]
        print(f"{len(starts) // 2} start positions from {args.fens}, both colours; games in {out_dir}", flush=True)
    else:
        openings = make_openings(args.referee, out_dir, args.games, args.seed)
        starts = [None] * len(openings)
        print(f"{len(openings)} distinct openings (seed {args.seed}); games in {out_dir}", flush=True)

    results = []
    with ThreadPoolExecutor(max_workers=args.concurrency) as pool:
        futures = [pool.submit(play_game, args, i, o, i % 2 == 0, out_dir, starts[i]) for i, o in enumerate(openings)]
        for f in futures:
            r = f.result()
            results.append(r)
            print(f"game {r.index + 1:3d}: Varnolt {'White' if r.varnolt_white else 'Black'} "
                  f"{r.outcome} ({r.reason}), {len(r.moves)} plies", flush=True)

    wins = draws = losses = 0
    faults = {"varnolt": {}, "opponent": {}, "setup": {}}
    for r in results:
        if r.fault:
            faults[r.fault[0]][r.fault[1]] = faults[r.fault[0]].get(r.fault[1], 0) + 1
        if r.outcome == "1/2-1/2":
            draws += 1
        elif r.outcome is None:
            pass
        elif (r.outcome == "1-0") == r.varnolt_white:
            wins += 1
        else:
            losses += 1
    played = wins + draws + losses
    score = (wins + draws / 2) / played * 100 if played else 0.0
    control = f"{args.base:g}s + {args.inc:g}s" + (f", {args.movestogo} moves repeating" if args.movestogo else "")
    if args.odds != 1.0:
        control += f", Varnolt's clock {args.odds:g} times"
    against = os.path.basename(args.opponent)
    if not args.opponent_option:
        against += f" (UCI_Elo {args.elo})"
    print()
    print(f"Varnolt vs {against}, {control}, {played} games in {(time.monotonic() - begun) / 60:.1f} min")
    if args.resign_moves or args.draw_moves:
        adjudicated = sum(1 for r in results if r.reason.startswith("adjudicated"))
        print(f"adjudicated: {adjudicated} games (resign {args.resign_moves} moves at {args.resign_score} cp, "
              f"draw {args.draw_moves} moves within {args.draw_score} cp from move {args.draw_after})")
    print(f"Varnolt: +{wins} ={draws} -{losses}, score {score:.1f}%, Elo {elo_text(wins, draws, losses)}")
    for who in ("varnolt", "opponent"):
        worst = [r.worst[who] for r in results if r.worst.get(who) is not None]
        if worst:
            w = max(worst)
            print(f"{who} worst move: {w:.1f} ms past its clock" if w > 0 else
                  f"{who} worst move: left {-w:.1f} ms on its clock")
    for kind, plural in (("illegal move", "illegal moves"), ("crash", "crashes"), ("hang", "hangs"),
                         ("time forfeit", "time forfeits")):
        print(f"Varnolt {plural}: {faults['varnolt'].get(kind, 0)}   "
              f"opponent {plural}: {faults['opponent'].get(kind, 0)}")
    if faults["setup"]:
        print(f"set-up failures: {sum(faults['setup'].values())}")
    bad = sum(faults["varnolt"].values()) + sum(faults["setup"].values())
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
