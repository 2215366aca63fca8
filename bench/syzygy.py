#!/usr/bin/env python3
"""Plays won endgame positions to their end: Varnolt with the Syzygy tables, then without, against
Stockfish without tables, at a fixed time a move. Reports for each position whether the win was
converted (mate, with no fifty-move draw and no repetition on the way) and in how many moves.

Stockfish also referees: "go perft 1" lists the legal moves and "d" gives the FEN and checkers.

    python3 bench/syzygy.py --tables ../shared/data/syzygy --movetime 100
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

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


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--varnolt", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--stockfish", default="/usr/games/stockfish")
    p.add_argument("--tables", default=os.path.join(ROOT, "..", "shared", "data", "syzygy"))
    p.add_argument("--movetime", type=int, default=100)
    p.add_argument("--max-plies", type=int, default=300)
    args = p.parse_args()
    referee = Engine([args.stockfish], [])
    stockfish = Engine([args.stockfish], [])
    for label, options in (("with tables", [("SyzygyPath", os.path.abspath(args.tables))]), ("without tables", [])):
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


if __name__ == "__main__":
    sys.exit(main())
