#!/usr/bin/env python3
"""Fits the win-draw-loss model that UCI_ShowWDL prints, from Varnolt's own self-play games.

    python3 bench/wdl_fit.py play --games 8000 --nodes 20000 --concurrency 6 \
        --syzygy ../shared/data/syzygy --data build-bench/out/wdl-data.txt
    python3 bench/wdl_fit.py fit --data build-bench/out/wdl-data.txt
    python3 bench/wdl_fit.py selftest

"play" plays the games and then fits; "fit" reads the positions of an earlier run; "selftest"
draws positions from a known model with a fixed seed, fits them and checks that the fit finds the
model again and passes its own calibration (the test suite runs it, and "play" on a few games).
The exit status is 1 when the calibration misses (unless --no-check), 77 when there is no referee.

The games: Varnolt against itself, one process for each colour (Hash 16, one thread, no book,
with --syzygy the endgame tables of that folder), every move a "go nodes N". Each game starts
from its own random opening of 4 to 8 plies, drawn with a fixed seed and all distinct
(tools/match.py draws them, and its referee, Stockfish asked only for the legal moves, the FEN
and the checkers, judges mate, stalemate, the fifty-move rule, threefold repetition and
insufficient material; a game still going at --max-plies is a draw). Every searched position
gives one record: the score of the search's last line for the side to move, the material left,
the move number, and the game's result for the side to move. A score is a mate ("mate N"), a
table's result (a win or loss from 29000 centipawns on, met anywhere in the search, or any score
at a root whose table is in the --syzygy folder, where 0 is the tables' draw), or else the
search's own centipawns, which alone the model is fitted to: the others are certain results.

The model: for a position of score s (centipawns, side to move), read as
g = 100 sign(s) (|s| / 100)^p, the win rate is 1 / (1 + exp(-(g - a - t) / b)) and the loss rate
1 / (1 + exp(-(-g - a + t) / b)); the draw rate is the rest. The power p and the tempo t are one
number each; a and b depend on the game's phase, measured by the material left (pawn 1, knight and
bishop 3, rook 5, queen 9; both sides) or by the move number: each is given at the knots of
FEATURES and runs linearly between them. Both measures are fitted by maximum likelihood on the
games whose index is not a multiple of --holdout; the one that predicts the held-out games'
results better is kept and its tables printed as the source has them. The calibration table then
compares, on the held-out games, the observed win, draw and loss rates of each score bin of
50 cp with the model's mean prediction for the same positions, in the bins of at least 200
positions, and the certain results with what became of them.
"""

import argparse
import math
import os
import random
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
import match  # noqa: E402  (the project's match script: its engine driver, its referee, its openings)

PIECE_VALUES = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9}

# The two phase measures and their knots: a and b are given at each knot and run linearly between
# them; outside the first and last knot they stay at its value.
FEATURES = {
    "material": [3, 5, 7, 9, 11, 14, 18, 24, 32, 42, 54, 66, 78],
    "move": [8, 14, 20, 26, 32, 40, 50, 60, 72, 86, 100, 120, 150],
}

BIN_WIDTH = 50
MIN_BIN = 200
TOLERANCE = 0.05


# From this score on (and below its negative) a centipawn score is a table's win (loss).
TABLE_WIN_THRESHOLD = 29000


def has_table(folder, fen):
    """Whether the folder holds the WDL table of the position's material."""
    placement = fen.split()[0]
    sides = []
    for upper in (True, False):
        pieces = [c.upper() for c in placement if c.isalpha() and c.isupper() == upper and c.upper() != "K"]
        sides.append("K" + "".join(sorted(pieces, key="QRBNP".index)))
    return any(os.path.exists(os.path.join(folder, f"{a}v{b}.rtbw")) for a, b in (sides, sides[::-1]))


def material_of(fen):
    return sum(PIECE_VALUES.get(c.lower(), 0) for c in fen.split()[0] if c.lower() in PIECE_VALUES)


# ---------------------------------------------------------------------------------------------
# Games


def last_score(lines):
    """The score of the search's last line: ("cp", n), ("mate", n) or None."""
    for line in reversed(lines):
        words = line.split()
        if len(words) >= 4 and words[0] == "info" and words[1] == "score" and words[2] in ("cp", "mate"):
            try:
                return words[2], int(words[3])
            except ValueError:
                return None
    return None


class Player:
    """The two engines and the referee of one worker, kept for all its games."""

    def __init__(self, args, work):
        options = [("Hash", 16), ("Threads", 1), ("OwnBook", "false")]
        if args.syzygy:
            options.append(("SyzygyPath", args.syzygy))
        self.engines = [match.Engine(args.engine, work, "white"), match.Engine(args.engine, work, "black")]
        for e in self.engines:
            e.handshake(options)
        self.referee = match.Referee(args.referee, work)
        self.args = args

    def close(self):
        for e in self.engines:
            e.close()
        self.referee.close()

    def play(self, opening):
        """The records of one game (ply, move number, material, kind, score, side) and its result
        for White: 1, 0 or -1."""
        args = self.args
        for e in self.engines:
            e.send("ucinewgame")
            e.sync()
        moves = list(opening)
        records = []
        counts = {}
        result = None
        while result is None:
            legal, fen, in_check = self.referee.facts(moves)
            fields = fen.split()
            key = " ".join(fields[:4])
            counts[key] = counts.get(key, 0) + 1
            side = 0 if fields[1] == "w" else 1
            if not legal:
                result = (-1 if side == 0 else 1) if in_check else 0
                break
            if int(fields[4]) >= 100 or counts[key] >= 3 or match.insufficient_material(fen):
                result = 0
                break
            if len(moves) >= args.max_plies:
                result = 0
                break
            eng = self.engines[side]
            eng.send(match.position(None, moves))
            eng.send(f"go nodes {args.nodes}")
            lines = eng.read_until(lambda l: l.startswith("bestmove"), 60)
            if lines is None:
                raise match.EngineGone("no bestmove")
            move = lines[-1].split()[1] if len(lines[-1].split()) > 1 else ""
            if move not in legal:
                raise RuntimeError(f"illegal move {move!r} in {fen}")
            score = last_score(lines)
            if score is not None:
                kind = score[0]
                # A table's result: a win or a loss met anywhere in the search, or a root the tables
                # rank, where 0 is their draw.
                if kind == "cp" and (abs(score[1]) >= TABLE_WIN_THRESHOLD or (
                        args.syzygy and fields[2] == "-" and has_table(args.syzygy, fen))):
                    kind = "tb"
                records.append((len(moves), int(fields[5]), material_of(fen), kind, score[1], side))
            moves.append(move)
        return records, result


def play(args):
    args.engine, args.referee = os.path.abspath(args.engine), os.path.abspath(args.referee)
    if not os.access(args.referee, os.X_OK):
        print(f"no referee at {args.referee} (Debian package stockfish)")
        sys.exit(77)
    if not os.access(args.engine, os.X_OK):
        sys.exit(f"not an executable: {args.engine}")
    work = os.path.dirname(os.path.abspath(args.data))
    os.makedirs(work, exist_ok=True)
    begun = time.monotonic()
    openings = match.make_openings(args.referee, work, args.games, args.seed)
    print(f"{len(openings)} distinct openings (seed {args.seed}), go nodes {args.nodes}, "
          f"{args.concurrency} games at once", flush=True)
    todo = list(enumerate(openings))
    lock = threading.Lock()
    done = [0]
    os.makedirs(os.path.dirname(os.path.abspath(args.data)), exist_ok=True)
    out = open(args.data, "w")
    out.write(f"# wdl_fit.py play --games {args.games} --nodes {args.nodes} --seed {args.seed}"
              f"{' --syzygy ' + args.syzygy if args.syzygy else ''}\n")
    out.write("# game ply move material kind score side_to_move result_for_side_to_move\n")

    def worker():
        player = Player(args, work)
        try:
            while True:
                with lock:
                    if not todo:
                        return
                    index, opening = todo.pop(0)
                records, result = player.play(opening)
                with lock:
                    for ply, move, material, kind, score, side in records:
                        mine = result if side == 0 else -result
                        out.write(f"{index} {ply} {move} {material} {kind} {score} {side} {mine}\n")
                    done[0] += 1
                    if done[0] % 100 == 0 or done[0] == len(openings):
                        print(f"{done[0]} games, {(time.monotonic() - begun) / 60:.1f} min", flush=True)
        finally:
            player.close()

    with ThreadPoolExecutor(max_workers=args.concurrency) as pool:
        for f in [pool.submit(worker) for _ in range(args.concurrency)]:
            f.result()
    out.close()
    print(f"{len(openings)} games in {(time.monotonic() - begun) / 60:.1f} min; positions in {args.data}",
          flush=True)



# ---------------------------------------------------------------------------------------------
# The model and its fit. Scores are in centipawns; the optimiser works in pawns (s / 100), where
# the parameters are all of one size.


def read_records(path):
    """(game, move, material, kind, score, result) of each record of a data file."""
    records = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            game, _, move, material, kind, score, _, result = line.split()
            records.append((int(game), int(move), int(material), kind, int(score), int(result)))
    return records


def phase(feature, record):
    """The knot segment k and the fraction f of the way to knot k + 1 of a record's phase."""
    knots = FEATURES[feature]
    x = min(max(record[2] if feature == "material" else record[1], knots[0]), knots[-1])
    k = 0
    while k + 2 < len(knots) and x >= knots[k + 1]:
        k += 1
    return k, (x - knots[k]) / (knots[k + 1] - knots[k])


def sigmoid(z):
    if z < -500:
        return 0.0
    if z > 500:
        return 1.0
    return 1.0 / (1.0 + math.exp(-z))


def shaped(score_cp, power):
    """The score as the model reads it: 100 * sign(s) * (|s| / 100) ** power, s in centipawns."""
    s = min(max(score_cp, -4000), 4000)
    if s == 0:
        return 0.0
    g = 100.0 * (abs(s) / 100.0) ** power
    return g if s > 0 else -g


def predict(params, score_cp, where):
    """Win, draw and loss rates of the model (params: a at each knot, then b at each knot, in
    centipawns, then the power and the tempo in centipawns) at a phase (k, f), as the engine
    computes them."""
    k, f = where
    n = (len(params) - 2) // 2
    a = max(1.0, params[k] * (1 - f) + params[k + 1] * f)
    b = max(1.0, params[n + k] * (1 - f) + params[n + k + 1] * f)
    g = shaped(score_cp, params[-2])
    tempo = params[-1]
    w = sigmoid((g - a - tempo) / b)
    l = sigmoid((-g - a + tempo) / b)
    return w, 1.0 - w - l, l


def make_cells(records, feature):
    """Counts of wins, draws and losses of the positions of each (score, phase), centipawn
    scores only."""
    cells = {}
    for r in records:
        if r[3] != "cp":
            continue
        key = (min(max(r[4], -4000), 4000), phase(feature, r))
        c = cells.get(key)
        if c is None:
            c = cells[key] = [0, 0, 0]
        c[1 - r[5]] += 1
    # The score in pawns, the log of its size (for the power's derivative), the phase, the counts.
    return [(sc / 100.0, math.log(abs(sc) / 100.0) if sc else 0.0, k, f, c[0], c[1], c[2])
            for (sc, (k, f)), c in cells.items()]


def objective(theta, cells, total):
    """Minus the mean log-likelihood and its gradient; a, b and the tempo in pawns, the power
    next to last."""
    n = (len(theta) - 2) // 2
    power, tempo = theta[-2], theta[-1]
    if not 0.2 <= power <= 3.0:
        return math.inf, None
    value = 0.0
    g = [0.0] * len(theta)
    for s, logs, k, f, nw, nd, nl in cells:
        a = theta[k] * (1 - f) + theta[k + 1] * f
        b = theta[n + k] * (1 - f) + theta[n + k + 1] * f
        if a <= 1e-4 or b <= 1e-4:
            return math.inf, None
        shaped_s = math.copysign(math.exp(power * logs), s) if s else 0.0
        zw = (shaped_s - a - tempo) / b
        zl = (-shaped_s - a + tempo) / b
        pw = sigmoid(zw)
        pl = sigmoid(zl)
        pd = 1.0 - pw - pl
        # Far out one of the rates is 0 in floating point; its count is then all but certainly
        # 0 as well, and the others carry the likelihood.
        pw, pl, pd = max(pw, 1e-300), max(pl, 1e-300), max(pd, 1e-300)
        value -= nw * math.log(pw) + nd * math.log(pd) + nl * math.log(pl)
        cw = (nw / pw - nd / pd) * pw * (1.0 - pw)
        cl = (nl / pl - nd / pd) * pl * (1.0 - pl)
        da = (cw + cl) / b
        db = (cw * zw + cl * zl) / b
        g[k] += da * (1 - f)
        g[k + 1] += da * f
        g[n + k] += db * (1 - f)
        g[n + k + 1] += db * f
        g[-2] -= (cw - cl) / b * shaped_s * logs
        g[-1] += (cw - cl) / b
    return value / total, [x / total for x in g]


def bfgs(func, x, iterations=500, tol=1e-10):
    n = len(x)
    fx, gx = func(x)
    identity = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    h = [row[:] for row in identity]
    for _ in range(iterations):
        d = [-sum(h[i][j] * gx[j] for j in range(n)) for i in range(n)]
        slope = sum(d[i] * gx[i] for i in range(n))
        if slope >= 0:
            h = [row[:] for row in identity]
            d = [-v for v in gx]
            slope = sum(d[i] * gx[i] for i in range(n))
        step = 1.0
        while True:
            y = [x[i] + step * d[i] for i in range(n)]
            fy, gy = func(y)
            if fy <= fx + 1e-4 * step * slope:
                break
            step *= 0.5
            if step < 1e-12:
                return x, fx
        s = [y[i] - x[i] for i in range(n)]
        q = [gy[i] - gx[i] for i in range(n)]
        sq = sum(s[i] * q[i] for i in range(n))
        gain = fx - fy
        x, fx, gx = y, fy, gy
        if gain < tol and max(abs(v) for v in gx) < 1e-6:
            break
        if sq > 1e-14:
            hq = [sum(h[i][j] * q[j] for j in range(n)) for i in range(n)]
            qhq = sum(q[i] * hq[i] for i in range(n))
            for i in range(n):
                for j in range(n):
                    h[i][j] += ((sq + qhq) * s[i] * s[j]) / (sq * sq) - (hq[i] * s[j] + s[i] * hq[j]) / sq
    return x, fx


def fit(records, feature):
    """The parameters (centipawns) of the fitted model and the mean log-likelihood."""
    cells = make_cells(records, feature)
    total = sum(c[4] + c[5] + c[6] for c in cells)
    n = len(FEATURES[feature])
    theta, f = bfgs(lambda th: objective(th, cells, total), [1.0] * n + [0.6] * n + [1.0, 0.0])
    return [v * 100.0 for v in theta[:2 * n]] + [theta[-2], theta[-1] * 100.0], -f


def mean_log_likelihood(params, records, feature):
    total, n = 0.0, 0
    for r in records:
        if r[3] != "cp":
            continue
        p = predict(params, r[4], phase(feature, r))[1 - r[5]]
        total += math.log(max(p, 1e-300))
        n += 1
    return total / max(n, 1)


def calibration(params, records, feature, width=BIN_WIDTH, min_bin=MIN_BIN):
    """Rows (label, count, observed w/d/l, predicted w/d/l) of the held-out positions by score
    bin, for the bins of at least min_bin positions; mate scores get a row each way."""
    bins = {}
    for r in records:
        if r[3] == "mate":
            key = ("mate", 1 if r[4] > 0 else -1)
            pred = (1.0, 0.0, 0.0) if r[4] > 0 else (0.0, 0.0, 1.0)
        elif r[3] == "tb":
            v = 1 if r[4] >= TABLE_WIN_THRESHOLD else -1 if r[4] <= -TABLE_WIN_THRESHOLD else 0
            key = ("tb", v)
            pred = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))[1 - v]
        else:
            key = ("cp", r[4] // width)
            pred = predict(params, r[4], phase(feature, r))
        b = bins.setdefault(key, [0, [0, 0, 0], [0.0, 0.0, 0.0]])
        b[0] += 1
        b[1][1 - r[5]] += 1
        for i in range(3):
            b[2][i] += pred[i]
    rows = []
    for key in sorted(bins, key=lambda k: (k[0] != "cp", k[0], k[1])):
        n, obs, pred = bins[key]
        if n < min_bin:
            continue
        if key[0] == "mate":
            label = "mate for" if key[1] > 0 else "mate against"
        elif key[0] == "tb":
            label = ("table loss", "table draw", "table win")[key[1] + 1]
        else:
            label = f"{key[1] * width}..{key[1] * width + width - 1}"
        rows.append((label, n, [x / n for x in obs], [x / n for x in pred]))
    return rows


def print_calibration(rows):
    print(f"{'score bin':>14} {'positions':>9}   {'observed W D L %':>18}   {'predicted W D L %':>18}   worst")
    worst_all = 0.0
    for label, n, obs, pred in rows:
        worst = max(abs(o - p) for o, p in zip(obs, pred))
        worst_all = max(worst_all, worst)
        print(f"{label:>14} {n:9d}   {obs[0] * 100:5.1f} {obs[1] * 100:5.1f} {obs[2] * 100:5.1f}   "
              f"   {pred[0] * 100:5.1f} {pred[1] * 100:5.1f} {pred[2] * 100:5.1f}   {worst * 100:5.1f}"
              f"{'' if worst <= TOLERANCE else '  > 5'}")
    return worst_all


def source_text(params, feature):
    n = (len(params) - 2) // 2
    knots = ", ".join(str(k) for k in FEATURES[feature])
    a = ", ".join(f"{v:.1f}" for v in params[:n])
    b = ", ".join(f"{v:.1f}" for v in params[n:2 * n])
    return (f"    // the phase: the {'material left' if feature == 'material' else 'move number'}\n"
            f"    static constexpr std::array<int, {n}> PHASE_KNOTS{{{knots}}};\n"
            f"    static constexpr std::array<double, {n}> WIN_SCORE{{{a}}};\n"
            f"    static constexpr std::array<double, {n}> SPREAD{{{b}}};\n"
            f"    static constexpr double SCORE_POWER = {params[-2]:.4f};\n"
            f"    static constexpr double TEMPO = {params[-1]:.2f};")


def fit_and_report(records, holdout, features=("material", "move")):
    """Fits each phase measure on the games kept, keeps the one that predicts the held-out games
    better, prints its parameters and its calibration; True when every bin is within 5 points."""
    kept = [r for r in records if r[0] % holdout != 0]
    held = [r for r in records if r[0] % holdout == 0]
    games = len({r[0] for r in records})
    print(f"{len(records)} positions of {games} games; fitted on {len(kept)}, "
          f"held out {len(held)} (games whose index is a multiple of {holdout})")
    best = None
    for feature in features:
        begun = time.monotonic()
        params, ll = fit(kept, feature)
        held_ll = mean_log_likelihood(params, held, feature)
        print(f"by {feature}: log-likelihood per position {ll:.5f} fitted, {held_ll:.5f} held out "
              f"({time.monotonic() - begun:.0f} s)")
        n = (len(params) - 2) // 2
        print("  a = " + " ".join(f"{v:.1f}" for v in params[:n]) + "\n  b = " +
              " ".join(f"{v:.1f}" for v in params[n:2 * n]) +
              f"\n  power = {params[-2]:.4f}, tempo = {params[-1]:.2f}")
        if best is None or held_ll > best[2]:
            best = (feature, params, held_ll)
    feature, params, _ = best
    print(f"\nkept: by {feature}; for src/engine/WinRateModel.h:\n{source_text(params, feature)}\n")
    print(f"calibration on the held-out games (bins of {BIN_WIDTH} cp with at least {MIN_BIN} positions):")
    worst = print_calibration(calibration(params, held, feature))
    ok = worst <= TOLERANCE
    print(f"\nlargest difference {worst * 100:.1f} points: {'within' if ok else 'NOT within'} "
          f"{TOLERANCE * 100:.0f} points")
    return ok, feature, params


def selftest(args):
    """Positions drawn from a known model with a fixed seed: the fit must find it again."""
    rng = random.Random(args.seed)
    knots = FEATURES["material"]
    truth = [60.0 + 1.5 * k for k in knots] + [40.0 + 0.6 * k for k in knots] + [0.8, 8.0]
    records = []
    for i in range(args.positions):
        game = i // 50
        material = rng.randint(4, 78)
        score = int(rng.gauss(0.0, 250.0))
        w, d, _ = predict(truth, score, phase("material", (0, 0, material)))
        u = rng.random()
        result = 1 if u < w else 0 if u < w + d else -1
        records.append((game, 40, material, "cp", score, result))
    ok, feature, params = fit_and_report(records, args.holdout, features=("material",))
    # The fit against the truth on the positions drawn: on average, and at worst (the worst is
    # where few positions were drawn, at the ends of the material range).
    diffs = []
    for r in records:
        where = phase("material", r)
        diffs.append(max(abs(x - y) for x, y in zip(predict(truth, r[4], where), predict(params, r[4], where))))
    mean, worst = sum(diffs) / len(diffs), max(diffs)
    print(f"difference from the model the positions were drawn from: {mean * 100:.2f} points on average, "
          f"{worst * 100:.1f} at most")
    if not ok or mean > 0.01 or worst > 0.10:
        sys.exit(1)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("command", choices=["play", "fit", "selftest"])
    p.add_argument("--engine", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--referee", default="/usr/games/stockfish")
    p.add_argument("--games", type=int, default=6000)
    p.add_argument("--nodes", type=int, default=20000)
    p.add_argument("--concurrency", type=int, default=6)
    p.add_argument("--seed", type=int, default=20270103)
    p.add_argument("--max-plies", type=int, default=400)
    p.add_argument("--syzygy", default="", help="play with the Syzygy tables of this folder")
    p.add_argument("--data", default=os.path.join(ROOT, "build-bench", "out", "wdl-data.txt"))
    p.add_argument("--holdout", type=int, default=2, help="games whose index is a multiple of this are held out")
    p.add_argument("--positions", type=int, default=100000, help="selftest: positions drawn")
    p.add_argument("--no-check", action="store_true", help="exit 0 even when the calibration misses")
    args = p.parse_args()
    if args.command == "selftest":
        selftest(args)
        return
    if args.command == "play":
        play(args)
    records = read_records(args.data)
    if not any(r[3] == "cp" for r in records):
        sys.exit(f"no positions with a centipawn score in {args.data}")
    ok, _, _ = fit_and_report(records, args.holdout)
    if not ok and not args.no_check:
        sys.exit(1)


if __name__ == "__main__":
    main()
