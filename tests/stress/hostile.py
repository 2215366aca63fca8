#!/usr/bin/env python3
"""Timed searches on hostile positions: each answer against its budget.

Generates a fixed-seed set of positions with material a game can reach but full of checks and
captures: each side has one to three promoted queens (its pawns fewer by as many), the rest of its
pieces or some of them, kings anywhere, the side to move possibly in check. Each position gets
"go movetime 100" and "go wtime 1000 btime 1000", in one engine process per kind of search, run
with "debug on": before each search the engine reports the budget it keeps to (the time by which
its answer is out), and this script measures the answer from "go" to "bestmove". Printed for each:
the budgets reported, the worst answer time as a fraction of its budget, the count of answers later
than their budget, and the count of bad answers: a move that is not legal, or "0000" while a legal
move exists (Stockfish, as an outside referee, lists the legal moves of every position).

    tests/stress/hostile.py --positions 1000
"""

import argparse
import os
import random
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def attacked(board, square, by_white):
    """Whether a piece of the given colour attacks the square; board maps (file, rank) to a letter."""
    f, r = square

    def piece(x, y):
        return board.get((x, y))

    def mine(c, kind):
        return c is not None and c.lower() == kind and c.isupper() == by_white

    pawn_rank = r - 1 if by_white else r + 1
    for df in (-1, 1):
        if mine(piece(f + df, pawn_rank), "p"):
            return True
    for df, dr in KNIGHT:
        if mine(piece(f + df, r + dr), "n"):
            return True
    for df, dr in KING:
        if mine(piece(f + df, r + dr), "k"):
            return True
    for dirs, kinds in ((ROOK_DIRS, "rq"), (BISHOP_DIRS, "bq")):
        for df, dr in dirs:
            x, y = f + df, r + dr
            while 0 <= x < 8 and 0 <= y < 8:
                c = piece(x, y)
                if c is not None:
                    if c.isupper() == by_white and c.lower() in kinds:
                        return True
                    break
                x, y = x + df, y + dr
    return False


def fen_of(board, white_to_move):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            c = board.get((f, r))
            if c is None:
                empty += 1
            else:
                row += (str(empty) if empty else "") + c
                empty = 0
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def hostile_position(rng):
    while True:
        board = {}
        squares = [(f, r) for f in range(8) for r in range(8)]
        rng.shuffle(squares)
        free = iter(squares)
        for white in (True, False):
            queens = rng.randint(1, 3)
            pieces = ["k"] + ["q"] * (1 + queens) + ["r"] * rng.randint(0, 2) + ["b"] * rng.randint(0, 2) + \
                ["n"] * rng.randint(0, 2) + ["p"] * rng.randint(0, 8 - queens)
            for kind in pieces:
                while True:
                    sq = next(free)
                    if kind != "p" or 1 <= sq[1] <= 6:
                        break
                board[sq] = kind.upper() if white else kind
        white_to_move = rng.random() < 0.5
        kings = {c: sq for sq, c in board.items() if c in "Kk"}
        if max(abs(kings["K"][0] - kings["k"][0]), abs(kings["K"][1] - kings["k"][1])) <= 1:
            continue
        # The side not to move may not stand in check.
        other = kings["k"] if white_to_move else kings["K"]
        if attacked(board, other, white_to_move):
            continue
        return fen_of(board, white_to_move)


def positions(count, seed):
    rng = random.Random(seed)
    return [hostile_position(rng) for _ in range(count)]


def legal_moves(referee, fens):
    """The legal moves of each position, from the referee's "go perft 1"."""
    p = subprocess.Popen([referee], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, bufsize=1)
    result = []
    for fen in fens:
        p.stdin.write("position fen " + fen + "\ngo perft 1\n")
        p.stdin.flush()
        moves = set()
        while True:
            line = p.stdout.readline()
            if not line or line.startswith("Nodes searched"):
                break
            if ":" in line:
                moves.add(line.split(":")[0].strip())
        result.append(moves)
    p.stdin.write("quit\n")
    p.stdin.flush()
    p.wait()
    return result


def run(binary, fens, legal, go):
    p = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, bufsize=1)
    while p.stdout.readline().strip() != "uciok":
        pass
    p.stdin.write("debug on\n")
    worst, late, bad = 0.0, 0, 0
    budgets = set()
    for fen, moves in zip(fens, legal):
        p.stdin.write("position fen " + fen + "\n")
        p.stdin.write("isready\n")
        p.stdin.flush()
        while p.stdout.readline().strip() != "readyok":
            pass
        started = time.monotonic()
        p.stdin.write(go + "\n")
        p.stdin.flush()
        budget = None
        while True:
            line = p.stdout.readline()
            if line.startswith("info string go budget "):
                budget = int(line.split()[4])  # a timed search: never "none"
            if not line or line.startswith("bestmove"):
                break
        took = (time.monotonic() - started) * 1000.0
        if budget is None:
            sys.exit("hostile: %s reported no budget for %r under \"debug on\"" % (binary, go))
        answer = line.split()[1] if line else ""
        if answer not in moves and not (answer == "0000" and not moves):
            bad += 1
        budgets.add(budget)
        worst = max(worst, took / max(budget, 1))
        if took > budget:
            late += 1
    p.stdin.write("quit\n")
    p.stdin.flush()
    p.wait()
    return sorted(budgets), worst, late, bad


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "varnolt"))
    ap.add_argument("--positions", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=17)
    ap.add_argument("--referee", default="/usr/games/stockfish")
    ap.add_argument("--print", action="store_true", help="print the positions and stop")
    args = ap.parse_args()
    fens = positions(args.positions, args.seed)
    if args.print:
        print("\n".join(fens))
        return
    legal = legal_moves(args.referee, fens)
    print(f"{len(fens)} hostile positions (seed {args.seed}), {sum(1 for m in legal if not m)} without a legal move")
    for go in ("go movetime 100", "go wtime 1000 btime 1000"):
        budgets, worst, late, bad = run(os.path.abspath(args.engine), fens, legal, go)
        print(f"{go:26} budget {', '.join(str(b) for b in budgets)} ms: worst answer {worst:.2f} of the budget, "
              f"{late} late, {bad} bad answers", flush=True)


if __name__ == "__main__":
    main()
