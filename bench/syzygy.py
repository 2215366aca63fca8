#!/usr/bin/env python3
"""What the Syzygy tables are worth in play, and what probing them costs.

    bench/syzygy.py playout   the fixed won endgames played to their end at a fixed time a move,
                              with the tables and without, against Stockfish without tables
    bench/syzygy.py positions prints the won positions the win rate is measured on
    bench/syzygy.py winrate   those positions played at 10 s + 0.1 s against Stockfish without
                              tables, Varnolt with the tables and without: the share converted
    bench/syzygy.py match     Varnolt with the tables against Varnolt without, from endgames
    bench/syzygy.py nps       nodes per second with the tables and without, paired, on positions
                              of 6 to 8 pieces that reach the tables through captures

The won positions are drawn with a fixed seed: random legal placements of each material in turn
(KBNvK, KRvK, KQvK, KQvKR, KRPvKR, KRvKN, KRvKB, KBBvK, KQvKN, KQvKB, KQvKP), the winner White
and Black by turns and always to move. A placement is kept when Debian's fathom calls it a win
(not a win the fifty-move rule spoils), the side to move is not in check, has no capture and no
promotion, and the distance to the next capture or pawn move (DTZ) is at least 10 plies in
pawnless material, at least 1 with pawns: a win still to be worked for.

The games go through tools/match.py (its clock, its referee: Stockfish asked for legal moves and
checkers only). Examples, six games at once:

    bench/syzygy.py playout --movetime 100
    bench/syzygy.py winrate --count 50 --concurrency 6
    bench/syzygy.py match --concurrency 6
    bench/syzygy.py nps --movetime 3000 --rounds 3 --concurrency 3
"""

import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MATCH = os.path.join(ROOT, "tools", "match.py")
sys.path.insert(0, os.path.dirname(MATCH))
import match  # noqa: E402  (the project's match script, for its games and its referee)

# Won for the side to move by the tables: KBNvK, KRvK, KQvKR and KRPvKR, both colours.
POSITIONS = [
    "7k/8/8/8/8/8/8/KBN5 w - - 0 1",
    "8/8/8/8/8/8/8/kbn4K b - - 0 1",
    "8/8/8/3k4/8/8/8/3K1BN1 w - - 0 1",
    "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",
    "8/8/3k4/8/8/6r1/8/K1Q5 w - - 0 1",
    "3K4/3P1k2/8/8/8/8/r7/4R3 w - - 0 1",
    "4r3/8/8/8/8/R7/3p1K2/3k4 b - - 0 1",
]

# The materials of the won positions, the winner's pieces first, and how many of each in 50.
MATERIALS = [("BN", "", 7), ("R", "", 4), ("Q", "", 3), ("Q", "R", 8), ("RP", "R", 10), ("R", "N", 4),
             ("R", "B", 3), ("BB", "", 3), ("Q", "N", 3), ("Q", "B", 2), ("Q", "P", 3)]

FATHOM = "/usr/games/fathom"
SUITE = os.path.join(ROOT, "src", "test", "SpeedSuite.inc")


# --- A board just big enough to place pieces legally: squares 0-63, a1 = 0, h8 = 63. ---

KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
ROOK = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def attacked(board, square, by_white):
    """Whether a piece of the colour by_white attacks square (board: square -> FEN letter)."""
    f, r = square % 8, square // 8

    def at(df, dr):
        ff, rr = f + df, r + dr
        return board.get(rr * 8 + ff) if 0 <= ff < 8 and 0 <= rr < 8 else None

    own = str.upper if by_white else str.lower
    pawn_rank = -1 if by_white else 1  # a white pawn attacks from the rank below
    if any(at(df, pawn_rank) == own("p") for df in (-1, 1)):
        return True
    if any(at(df, dr) == own("n") for df, dr in KNIGHT) or any(at(df, dr) == own("k") for df, dr in KING):
        return True
    for dirs, sliders in ((ROOK, "rq"), (BISHOP, "bq")):
        for df, dr in dirs:
            ff, rr = f + df, r + dr
            while 0 <= ff < 8 and 0 <= rr < 8:
                piece = board.get(rr * 8 + ff)
                if piece:
                    if piece in own(sliders):
                        return True
                    break
                ff, rr = ff + df, rr + dr
    return False


def king(board, white):
    return next(s for s, p in board.items() if p == ("K" if white else "k"))


def has_capture_or_promotion(board, white):
    """Whether the side white (True) or black has a pseudo-legal capture or pawn promotion."""
    for square, piece in board.items():
        if piece.isupper() == white and piece.lower() == "p" and square // 8 == (6 if white else 1):
            return True
    enemy = [s for s, p in board.items() if p.isupper() != white and p.lower() != "k"]
    return any(attacked(board, s, white) for s in enemy)


def fen_of(board, white_to_move):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            piece = board.get(r * 8 + f)
            if piece:
                row += (str(empty) if empty else "") + piece
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def random_placement(rng, winner, loser, winner_white):
    """A legal random placement of K+winner against K+loser, the winner to move."""
    while True:
        board = {}
        pieces = ["K", "k"] + [(c if winner_white else c.lower()) for c in winner] + \
                 [(c.lower() if winner_white else c) for c in loser]
        ok = True
        for piece in pieces:
            free = [s for s in range(64) if s not in board and (piece.lower() != "p" or 8 <= s < 56)]
            board[rng.choice(free)] = piece
        wk, bk = king(board, True), king(board, False)
        if max(abs(wk % 8 - bk % 8), abs(wk // 8 - bk // 8)) <= 1:
            ok = False
        # The side not to move must not be in check.
        if ok and attacked(board, king(board, not winner_white), winner_white):
            ok = False
        if ok:
            return board


def fathom(tables, fen):
    """fathom's WDL and DTZ of a position, or (None, None) when it cannot probe it."""
    out = subprocess.run([FATHOM, f"--path={tables}", fen], capture_output=True, text=True).stdout
    wdl = re.search(r'^\[WDL "(\w+)"\]', out, re.M)
    dtz = re.search(r'^\[DTZ "(-?\d+)"\]', out, re.M)
    return (wdl.group(1), int(dtz.group(1))) if wdl and dtz else (None, None)


def won_positions(tables, count, seed):
    """count won positions, the materials spread by MATERIALS (scaled to count), drawn with seed."""
    rng = random.Random(seed)
    total = sum(n for _, _, n in MATERIALS)
    plan = []
    for winner, loser, n in MATERIALS:
        plan += [(winner, loser)] * n
    plan = [plan[i * total // count] for i in range(count)] if count != total else plan
    positions = []
    for i, (winner, loser) in enumerate(plan):
        winner_white = i % 2 == 0
        while True:
            board = random_placement(rng, winner, loser, winner_white)
            if attacked(board, king(board, winner_white), not winner_white):
                continue
            if has_capture_or_promotion(board, winner_white):
                continue
            fen = fen_of(board, winner_white)
            wdl, dtz = fathom(tables, fen)
            if wdl != "Win" or dtz < (1 if "P" in winner + loser else 10):
                continue
            name = "K" + winner + "vK" + loser
            positions.append((name, fen, dtz))
            break
    return positions


# --- playout: the fixed positions at a fixed time a move ---

class Engine:
    def __init__(self, command, options):
        self.p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            line = line.rstrip("\r\n")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def best(self, fen, moves, movetime):
        self.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))
        self.send(f"go movetime {movetime}")
        return self.until("bestmove")[-1].split()[1]

    def close(self):
        self.send("quit")
        self.p.wait(10)


def facts(referee, fen, moves):
    referee.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))
    referee.send("go perft 1")
    legal = [l.split(":")[0] for l in referee.until("Nodes searched") if ":" in l and not l.startswith("Nodes")]
    referee.send("d")
    lines = referee.until("Checkers")
    board_fen = next(l for l in lines if l.startswith("Fen: "))[5:]
    checkers = lines[-1][len("Checkers:"):].strip()
    return legal, board_fen, checkers


def play(varnolt, stockfish, referee, fen, movetime, max_plies):
    winner_white = fen.split()[1] == "w"
    moves, seen = [], {}
    for ply in range(max_plies):
        legal, now, checkers = facts(referee, fen, moves)
        if not legal:
            return ("mate" if checkers else "stalemate"), (ply + 1) // 2
        key = " ".join(now.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        if seen[key] >= 3:
            return "repetition", ply // 2
        if int(now.split()[4]) >= 100:
            return "fifty", ply // 2
        white = now.split()[1] == "w"
        engine = varnolt if white == winner_white else stockfish
        moves.append(engine.best(fen, moves, movetime))
    return "unfinished", max_plies // 2


def playout(args):
    referee = Engine([args.stockfish], [])
    stockfish = Engine([args.stockfish], [])
    for label, options in (("with tables", [("SyzygyPath", args.tables)]), ("without tables", [])):
        wins = 0
        for fen in POSITIONS:
            stockfish.send("ucinewgame")
            varnolt = Engine([args.varnolt], options)
            result, moves = play(varnolt, stockfish, referee, fen, args.movetime, args.max_plies)
            varnolt.close()
            wins += result == "mate"
            print(f"{label}: {fen}: {result} after {moves} moves", flush=True)
        print(f"{label}: {wins} of {len(POSITIONS)} won", flush=True)
    stockfish.close()
    referee.close()


# --- winrate and match: games on the clock through tools/match.py ---

def game_args(args, engine_options, opponent, opponent_options):
    return argparse.Namespace(engine=args.varnolt, opponent=opponent, referee=args.stockfish,
                              engine_options=engine_options, opponent_options=opponent_options,
                              base=args.base, inc=args.inc, movestogo=0, hang_grace=10.0, max_plies=args.max_plies,
                              odds=1.0, resign_moves=0, resign_score=1000, draw_moves=0, draw_score=10, draw_after=40)


def winrate(args):
    positions = won_positions(args.tables, args.count, args.seed)
    out_dir = tempfile.mkdtemp(prefix="syzygy-", dir=args.out)
    print(f"{len(positions)} won positions (seed {args.seed}); games in {out_dir}", flush=True)
    stockfish_options = [("Threads", 1), ("Hash", 16)]
    runs = (("with tables", [("SyzygyPath", args.tables)]), ("without tables", []))
    jobs = [(label, options, i, name, fen, dtz) for label, options in runs
            for i, (name, fen, dtz) in enumerate(positions)]
    lock = threading.Lock()

    def run(job):
        label, options, i, name, fen, dtz = job
        white = fen.split()[1] == "w"
        res = match.play_game(game_args(args, options, args.stockfish, stockfish_options), i, [], white, out_dir, fen)
        won = res.outcome == ("1-0" if white else "0-1")
        with lock:
            print(f"{label:14s} {i + 1:2d} {name:7s} DTZ {dtz:3d} {fen:40s} {res.outcome} ({res.reason}), "
                  f"{len(res.moves)} plies", flush=True)
        return label, name, won, res

    begun = time.monotonic()
    with ThreadPoolExecutor(max_workers=args.concurrency) as pool:
        results = list(pool.map(run, jobs))
    print()
    print(f"Varnolt against Stockfish without tables (Threads 1, Hash 16), {args.base:g}s + {args.inc:g}s, "
          f"{len(results)} games in {(time.monotonic() - begun) / 60:.1f} min")
    names = list(dict.fromkeys(name for _, name, _, _ in results))
    for label, _ in runs:
        mine = [r for r in results if r[0] == label]
        won = sum(r[2] for r in mine)
        faults = sum(1 for r in mine if r[3].fault and r[3].fault[0] in ("varnolt", "setup"))
        by = "  ".join(f"{n} {sum(r[2] for r in mine if r[1] == n)}/{sum(1 for r in mine if r[1] == n)}" for n in names)
        print(f"{label}: {won} of {len(mine)} won ({100.0 * won / len(mine):.0f}%), Varnolt faults {faults}: {by}")


def endgame_starts(count):
    """count start positions: the endgame suite's positions in order, then middle games of the suite
    reduced to kings, rooks and pawns (no castling rights) where the side not to move is not in check."""
    fens = []
    for kind in ("SUITE_ENDGAME", "SUITE_MIDDLE_GAME"):
        for line in open(SUITE):
            m = re.match(kind + r'\("([^"]+)"\)', line)
            if not m or len(fens) >= count:
                continue
            fields = m.group(1).split()
            if kind == "SUITE_MIDDLE_GAME":
                fields[0] = "/".join(_squash(re.sub(r"[qQbBnN]", "1", row)) for row in fields[0].split("/"))
                fields[2], fields[3] = "-", "-"
                board = {}
                for r, row in enumerate(fields[0].split("/")):
                    f = 0
                    for c in row:
                        if c.isdigit():
                            f += int(c)
                        else:
                            board[(7 - r) * 8 + f] = c
                            f += 1
                white = fields[1] == "w"
                if attacked(board, king(board, not white), white):
                    continue
            fens.append(" ".join(fields[:4]) + " 0 1")
    return fens


def _squash(row):
    """A FEN row with its runs of empty squares summed: "1p31" -> "1p4"."""
    out, empty = "", 0
    for c in row:
        if c.isdigit():
            empty += int(c)
        else:
            out += (str(empty) if empty else "") + c
            empty = 0
    return out + (str(empty) if empty else "")


def match_run(args):
    starts = endgame_starts(args.count)
    os.makedirs(args.out, exist_ok=True)
    fen_file = os.path.join(args.out, "syzygy-match-starts.fen")
    with open(fen_file, "w") as f:
        f.write("# The endgame suite of src/test/SpeedSuite.inc, then its middle games reduced to rooks and pawns\n")
        f.write("\n".join(starts) + "\n")
    cmd = [sys.executable, MATCH, "--engine", args.varnolt, "--opponent", args.varnolt,
           "--referee", args.stockfish, "--fens", fen_file, "--concurrency", str(args.concurrency),
           "--base", str(args.base), "--inc", str(args.inc), "--max-plies", str(args.max_plies), "--out", args.out,
           "--engine-option", f"SyzygyPath={args.tables}", "--opponent-option", "Hash=16"]
    print(" ".join(cmd), flush=True)
    return subprocess.run(cmd).returncode


# --- nps: the probing cost ---

def suite_positions(low, high):
    fens = []
    for line in open(SUITE):
        m = re.match(r'SUITE_ENDGAME\("([^"]+)"\)', line)
        if m and low <= sum(c.isalpha() for c in m.group(1).split()[0]) <= high:
            fens.append(m.group(1))
    return fens


def search_nps(varnolt, fen, movetime, options):
    e = Engine([varnolt], [("Threads", 1), ("Hash", 16)] + options)
    e.send("ucinewgame")
    e.send(f"position fen {fen}")
    e.send(f"go movetime {movetime}")
    lines = e.until("bestmove")
    e.close()
    last = [l for l in lines if " nps " in l][-1]
    nodes = int(re.search(r" nodes (\d+)", last).group(1))
    nps = int(re.search(r" nps (\d+)", last).group(1))
    hits = max((int(h) for h in re.findall(r" tbhits (\d+)", "\n".join(lines))), default=0)
    return nodes, nps, hits


def nps(args):
    fens = suite_positions(6, 8)
    print(f"{len(fens)} positions of 6 to 8 pieces from the endgame suite; go movetime {args.movetime}, "
          f"Threads 1, Hash 16, SyzygyProbeDepth 1; with and without the tables at once, {args.rounds} rounds",
          flush=True)
    jobs = [(r, i, fen) for r in range(args.rounds) for i, fen in enumerate(fens)]

    def run(job):
        r, i, fen = job
        with ThreadPoolExecutor(max_workers=2) as two:
            a = two.submit(search_nps, args.varnolt, fen, args.movetime,
                           [("SyzygyPath", args.tables), ("SyzygyProbeDepth", 1)])
            b = two.submit(search_nps, args.varnolt, fen, args.movetime, [])
            return r, i, fen, a.result(), b.result()

    with ThreadPoolExecutor(max_workers=args.concurrency) as pool:
        results = list(pool.map(run, jobs))
    ratios, by_pos = [], {}
    for r, i, fen, (n1, s1, h1), (n0, s0, _) in results:
        ratios.append(s1 / s0)
        by_pos.setdefault(i, []).append((s1, s0, h1))
    print(f"{'pos':>3} {'with nps':>10} {'without':>10} {'ratio':>6} {'tbhits':>8}  FEN")
    for i, fen in enumerate(fens):
        rows = by_pos[i]
        s1 = statistics.median(x[0] for x in rows)
        s0 = statistics.median(x[1] for x in rows)
        ratio = statistics.median(x[0] / x[1] for x in rows)
        hits = statistics.median(x[2] for x in rows)
        print(f"{i + 1:3d} {s1:10.0f} {s0:10.0f} {ratio:6.3f} {hits:8.0f}  {fen}")
    print(f"median ratio with/without over {len(ratios)} pairs: {statistics.median(ratios):.3f} "
          f"(quartiles {statistics.quantiles(ratios, n=4)[0]:.3f} .. {statistics.quantiles(ratios, n=4)[2]:.3f})")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("what", choices=["playout", "positions", "winrate", "match", "nps"])
    p.add_argument("--varnolt", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--stockfish", default="/usr/games/stockfish")
    p.add_argument("--tables", default=os.path.join(ROOT, "..", "shared", "data", "syzygy"))
    p.add_argument("--movetime", type=int, default=100, help="ms a move (playout), ms a search (nps)")
    p.add_argument("--max-plies", type=int, default=600)
    p.add_argument("--count", type=int, default=50, help="won positions (winrate), start positions (match)")
    p.add_argument("--seed", type=int, default=23)
    p.add_argument("--base", type=float, default=10.0, help="seconds on each clock")
    p.add_argument("--inc", type=float, default=0.1, help="seconds added per move")
    p.add_argument("--concurrency", type=int, default=6, help="games at once (nps: pairs at once)")
    p.add_argument("--rounds", type=int, default=3, help="nps: runs of each position")
    p.add_argument("--out", default=os.path.join(ROOT, "build-bench", "out"))
    args = p.parse_args()
    args.varnolt, args.stockfish, args.tables = (os.path.abspath(x) for x in (args.varnolt, args.stockfish, args.tables))
    os.makedirs(args.out, exist_ok=True)
    if args.what == "playout":
        playout(args)
    elif args.what == "positions":
        for name, fen, dtz in won_positions(args.tables, args.count, args.seed):
            print(f"{name:7s} DTZ {dtz:3d}  {fen}")
    elif args.what == "winrate":
        winrate(args)
    elif args.what == "match":
        return match_run(args)
    else:
        nps(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
