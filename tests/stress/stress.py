#!/usr/bin/env python3
"""Stress run of both front ends: random and mutated command lines by the thousand.

Each mode (UCI and console) gets --lines lines, sent in runs of --chunk lines to a fresh process.
The lines are real commands and their mutations: truncated, words duplicated, dropped or swapped,
garbage bytes and huge numbers inserted, random FENs, move lists with illegal and very long
content, setoption with absurd values, go and search with odd limits. Every search is kept short,
so that a run ends in seconds. UCI mode runs with "debug on": each "go" first reports what the
engine decided (its budget, or none, and its limits), and a search that would not end within
moments on its own, or that waits for the host (ponder, infinite), gets "stop" (a short pondering
one sometimes "ponderhit") as soon as that report is read. A console command that could run long
is replaced by a depth-2 one before it is sent.

A host waits for "bestmove" before it sends more, and so does this script after each "go" (and
after each console "search": a timed search reads the input it finds waiting). Everything else is
written without waiting. Now and then a position full of checks and captures (hostile.py) is
searched on a clock: its answer counts as late after the engine's own budget and 30 ms more, or
after the time the line gave, whichever comes first, and one late answer fails the run. At the
end of a run, UCI mode must answer every "isready" with "readyok" and the console must have shown
one prompt per line; then "quit" must end the program with exit status 0. A run that does not
finish within --timeout seconds counts as a hang. Messages on the standard error stream are
allowed; sanitizer reports are not. A failed run's lines, as sent, are kept in tests/stress/out/
for replay.

Usage: tests/stress/stress.py [--lines 100000] [--chunk 5000] [--binary build/varnolt] [--seed N]
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time

import hostile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

VALID_FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
    "4k3/8/8/p3P3/8/8/8/4K3 w - d6 0 2",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "R5k1/5ppp/8/8/8/8/8/6K1 b - - 1 1",
    "QQQQQQQQ/QQ6/8/8/8/8/8/K5k1 b - - 0 1",
    "k7/8/8/8/8/8/qqqqqqqq/qq5K w - - 0 1",
    "QQQQQQQQ/QQQ5/8/8/8/8/8/K5k1 b - - 0 1",
    "8/8/8/8/8/8/8/K6k w - -",
    "8/8/8/8/8/8/8/K6k b - - 99 999999999",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "1r2k1rr/pppppppp/8/8/8/8/PPPPPPPP/RK1R3R w DQkq - 0 1",
]

# A search whose budget is at most this is left to end on its own; a longer one gets "stop" at once.
CHEAP_BUDGET_MS = 300
# What the pipes and this script may add to the engine's own time before an answer counts as late:
# the engine's default Move Overhead.
SLACK_MS = 30

SHUFFLE = ["g1f3", "g8f6", "f3g1", "f6g8"]
HUGE = ["2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999", "0", "-0",
        "-1", "00000000000000000001", "1e9", "0x10", "+5", "--1", "", "9" * 400]
GARBAGE_CHARS = [chr(c) for c in range(1, 256) if chr(c) not in "\r\n"] + ["\0"]


def encode(text):
    return text.encode("latin-1")


def largest_number(line):
    """The largest run of decimal digits in the line: no word of it can ask for more."""
    return max((int(run) for run in re.findall(r"[0-9]+", line)), default=0)


# ------------------------------------------------------------------------------------------------
# Line makers


def random_square(rng):
    return rng.choice("abcdefgh") + rng.choice("12345678")


def random_move(rng):
    move = random_square(rng) + random_square(rng)
    if rng.random() < 0.1:
        move += rng.choice("qrbnkx")
    return move


def random_placement(rng):
    if rng.random() < 0.1:  # ten or eleven of a kind
        count = rng.choice([10, 10, 11])
        letter = rng.choice("QRBNqrbn")
        squares = [letter] * count + ["K", "k"] + ["1"] * (64 - count - 2)
        rng.shuffle(squares)
    else:
        pieces = ["K", "k"] + [rng.choice("QRBNPqrbnp") for _ in range(rng.randint(0, 20))]
        squares = pieces + ["1"] * (64 - len(pieces))
        rng.shuffle(squares)
    ranks = []
    for r in range(8):
        row, empty = "", 0
        for c in squares[r * 8:(r + 1) * 8]:
            if c == "1":
                empty += 1
                continue
            if empty:
                row += str(empty)
            row, empty = row + c, 0
        if empty:
            row += str(empty)
        ranks.append(row)
    return "/".join(ranks)


def random_fen(rng):
    if rng.random() < 0.3:
        return rng.choice(VALID_FENS)
    fields = [random_placement(rng), rng.choice(["w", "b", "x", "W"]),
              rng.choice(["-", "KQkq", "Kq", "QK", "kqKQ", "x", "HAha", "Bg", "CEce"]),
              rng.choice(["-", "-", "e3", "d6", "a6", "h3", "e4", "z9"]),
              rng.choice(["0", "12", "99", "100", "-1", "x"]), rng.choice(["1", "40", "999999999", "1234567890", "x"])]
    return " ".join(fields[:rng.randint(1, 6)])


def move_list(rng):
    roll = rng.random()
    if roll < 0.02:  # thousands of moves: past the history's size
        return " ".join(SHUFFLE * rng.randint(900, 1300))
    if roll < 0.3:
        return " ".join(SHUFFLE * rng.randint(1, 20))
    words = []
    for _ in range(rng.randint(0, 40)):
        r = rng.random()
        if r < 0.6:
            words.append(random_move(rng))
        elif r < 0.8:
            words.append(rng.choice(["e2e4", "e7e5", "g1f3", "b8c6", "e1g1", "e8g8", "a7a8q", "e1h1"]))
        elif r < 0.95:
            words.append(rng.choice(["", "moves", "x", "0000", "e2", "e2e4e5"]))
        else:
            words.append("e2e4" * rng.randint(100, 3000))
    return " ".join(words)


def uci_position(rng):
    head = "position startpos" if rng.random() < 0.5 else "position fen " + random_fen(rng)
    if rng.random() < 0.7:
        head += " moves " + move_list(rng)
    return head


def uci_go(rng):
    roll = rng.random()
    if roll < 0.35:
        return rng.choice(["go depth 1", "go depth 1", "go depth 2", "go depth 3", "go depth -1", "go depth 0",
                           "go depth x", "go depth", "go depth  1", "go depth 1 ", "go depth 2147483648"])
    if roll < 0.55:
        return rng.choice(["go movetime 1", "go movetime 2", "go movetime 0", "go movetime -5", "go movetime x",
                           "go movetime", "go movetime 1000000000000"])
    if roll < 0.8:
        words = ["go"]
        for key in rng.sample(["wtime", "btime", "winc", "binc", "movestogo", "nodes", "mate", "searchmoves"],
                              rng.randint(0, 5)):
            words += [key, rng.choice(["0", "1", "50", "100", "200", "-100", "x", "2147483647", "99999999999"])]
        return " ".join(words)
    return rng.choice(["go infinite", "go ponder", "go ponder wtime 100 btime 100", "go wtime 100 btime 100 ponder",
                       "go", "go ", "go infinite depth 1", "gox", "go  depth 1", "go nodes 1000", "go nodes 1",
                       "go nodes -5", "go mate 1 depth 3", "go mate 2 nodes 5000", "go searchmoves e2e4 d2d4",
                       "go depth 2 searchmoves e2e4 zz a7a8q", "go infinite searchmoves e2e4", "go searchmoves",
                       "go wtime 100 btime 100 movestogo 1", "go movetime 5 searchmoves " + random_move(rng)])


def uci_setoption(rng):
    name = rng.choice(["Hash", "EvalHash", "PawnHash", "Ponder", "OwnBook", "UCI_Chess960", "hash", "Threads",
                       "Move Overhead", "Move", ""])
    value = rng.choice(["1", "2", "8", "16", "32", "33", "0", "-1", "512", "513", "true", "TRUE", "false", "yes",
                        "abc", ""] + HUGE)
    if name == "Hash" and value.isdigit() and int(value) > 32 and rng.random() < 0.95:
        value = str(rng.randint(1, 32))  # large tables are allocated and cleared at once: keep them rare
    words = ["setoption", "name", name, "value", value]
    if rng.random() < 0.1:
        words.append("extra")
    if rng.random() < 0.1:
        del words[rng.randrange(len(words))]
    return " ".join(words)


def garbage(rng):
    return "".join(rng.choice(GARBAGE_CHARS) for _ in range(rng.randint(0, 60)))


def mutate(rng, line):
    for _ in range(rng.randint(1, 3)):
        words = line.split(" ")
        roll = rng.random()
        if roll < 0.2 and line:
            line = line[:rng.randrange(len(line) + 1)]
        elif roll < 0.35:
            i = rng.randrange(len(words))
            words.insert(i, words[i])
            line = " ".join(words)
        elif roll < 0.45 and len(words) > 1:
            del words[rng.randrange(len(words))]
            line = " ".join(words)
        elif roll < 0.55 and len(words) > 1:
            i, j = rng.randrange(len(words)), rng.randrange(len(words))
            words[i], words[j] = words[j], words[i]
            line = " ".join(words)
        elif roll < 0.75:
            at = rng.randrange(len(line) + 1)
            line = line[:at] + garbage(rng)[:rng.randint(1, 8)] + line[at:]
        elif roll < 0.9:
            words[rng.randrange(len(words))] = rng.choice(HUGE)
            line = " ".join(words)
        else:
            at = rng.randrange(len(line) + 1)
            line = line[:at] + rng.choice(["  ", " ", "\t", "\0", "\x7f", "\xff"]) + line[at:]
    return line


# ------------------------------------------------------------------------------------------------
# UCI mode


def uci_line(rng):
    roll = rng.random()
    if roll < 0.25:
        line = uci_position(rng)
    elif roll < 0.37:
        line = uci_go(rng)
    elif roll < 0.45:
        line = uci_setoption(rng)
    elif roll < 0.58:
        line = rng.choice(["uci", "isready", "isready", "ucinewgame", "stop", "ponderhit", "debug on", "register later",
                           "Uci", "ISREADY", "quit ", " quit", "qu it", " isready\t", "go  depth  2", "position", "setoption", "", "debug off", "debug",
                           "debug on x"])
    elif roll < 0.66:
        line = garbage(rng)
    else:
        line = mutate(rng, rng.choice([uci_position, uci_go, uci_setoption])(rng))
    return line


def uci_words(line):
    """The line as UCI mode reads it: characters up to a space trimmed from both ends, and each run
    of spaces and tabs inside made one space."""
    start, end = 0, len(line)
    while start < end and ord(line[start]) <= 32:
        start += 1
    while end > start and ord(line[end - 1]) <= 32:
        end -= 1
    return re.sub(r"[ \t]+", " ", line[start:end])


def uci_script(rng, count):
    """(line, kind) pairs: kind is "go" (a line the engine answers with "bestmove"), "timed N" (a go
    whose answer must come within N milliseconds, and within the engine's own budget) or ""."""
    script = []
    while len(script) < count:
        line = uci_line(rng)
        words = uci_words(line)
        if words == "quit":
            line = "isready"
        if rng.random() < 0.01:
            # A position full of checks and captures, searched on a clock, with no more threads than
            # a machine running this script has cores to spare (the random lines may have asked
            # for dozens, and a thread that waits for a core cannot answer on time).
            script.append(("setoption name Threads value %d" % rng.choice([1, 1, 2, 4]), ""))
            script.append(("position fen " + hostile.hostile_position(rng), ""))
            go, limit = rng.choice([("go movetime 100", 100), ("go movetime 30", 30),
                                    ("go wtime 1000 btime 1000", 1000), ("go wtime 200 btime 200 winc 50 binc 50", 200)])
            script.append((go, "timed %d" % limit))
            continue
        # The engine hands every line that starts with "go" to its "go" command.
        script.append((line, "go" if words.startswith("go") and not words.startswith("go perft") else ""))
        if words.startswith("debug"):
            # The script reads each search's decision: the report stays on.
            script.append(("debug on", ""))
    return script


def decision(line):
    """The fields of the engine's "info string go ..." report, as ints; the budget None for "none"."""
    words = line.split()[3:]
    fields = dict(zip(words[::2], words[1::2]))
    return {key: None if value == "none" else int(value) for key, value in fields.items()}


def ends_soon(decided):
    """Whether a search so decided ends within moments without "stop" (a pondering one after
    "ponderhit"): a small depth or node limit, or a short budget."""
    return (0 < decided["depth"] <= 3 or 0 < decided["nodes"] <= 20000 or
            (decided["budget"] is not None and decided["budget"] <= CHEAP_BUDGET_MS))


# ------------------------------------------------------------------------------------------------
# Console mode


def console_line(rng, files):
    roll = rng.random()
    if roll < 0.2:
        line = "setboard " + random_fen(rng)
    elif roll < 0.3:
        line = rng.choice(["perft %d" % rng.randint(-3, 3), "perft 3 s", "perft x", "perft 2 x y",
                           "divide %d" % rng.randint(-1, 3), "divide x", "divide ", "divide"])
    elif roll < 0.4:
        line = rng.choice(["search %d d" % rng.randint(-1, 2), "search %d t" % rng.randint(-5, 20), "search 1",
                           "search x d", "search", "search 1 x", "search 2147483648 d"])
    elif roll < 0.48:
        line = rng.choice(["eval", "evalmirror", "evalmirror s", "evalmirror s", "evalmirror x", "eval x"])
    elif roll < 0.53:
        line = "testset " + rng.choice(files + ["/nonexistent/file", "", " ", "relative-missing"])
    elif roll < 0.61:
        line = rng.choice(["help", "help ", "helpme", "help quit", "help perft", "help a b", "help  quit", "help foo",
                           "help search", "help runtest", "help testset", "help evalmirror"])
    elif roll < 0.64:
        line = rng.choice(["xboard", "XBOARD", "runtest 5 d", "speedtest 0", "speedtest -1", "speedtest x",
                           "speedteste 0", "speedtest ", "setboard", " quit", "quit ", "uci ", "",
                           "chess960 on", "chess960 off", "chess960", "chess960 x"])
    elif roll < 0.69:
        squares = ["%s%d" % (rng.choice("abcdefgh"), rng.randint(1, 8)) for _ in range(6)]
        line = rng.choice(["board", "board", "board x", "move", "move ", "moves e2e4", "move e2e4 e7e5 g1f3",
                           "move e2e4  e7e5", "move e2e5", "move a7a8q", "move e1g1", "move E2E4",
                           "move " + squares[0] + squares[1],
                           "move " + " ".join(squares[i] + squares[i + 1] for i in range(0, 6, 2)),
                           "help board", "help move"])
    elif roll < 0.75:
        line = garbage(rng)
    else:
        line = mutate(rng, console_line(rng, files))
    return line


def safe_console(line):
    """The line as sent: commands that could run long become cheap ones; True for a search. The
    rules look only at the largest number the line holds, so they never let a long one through."""
    if line in ("quit", "uci"):
        return "help", False
    largest = largest_number(line)
    if line.startswith("perft"):
        if " " not in line.rstrip(" "):
            return "perft 1", False  # one word: the built-in suite runs for minutes
        if largest > 3:
            return "perft 2", False
    elif line.startswith("divide "):
        if largest > 3:
            return "divide 2", False
    elif line.startswith("search"):
        timed = line in ("search %d t" % largest, "search -%d t" % largest)
        if largest > (50 if timed else 3):
            return "search 2 d", True
        return line, True
    elif line.startswith("speedtest"):
        if largest > 0:
            return ("speedteste 0" if line.startswith("speedteste") else "speedtest 0"), False
    return line, False


def console_script(rng, count, files):
    script = []
    while len(script) < count:
        line, waits = safe_console(console_line(rng, files))
        script.append((line, "search" if waits else ""))
    return script


def make_testset_files(directory, rng):
    """Test-set files: good FENs, garbage lines, a line of a megabyte, an empty file."""
    files = {}
    files["good.fen"] = "\n".join(VALID_FENS[:6] * 3) + "\n"
    files["garbage.fen"] = "\n".join(garbage(rng) for _ in range(200)) + "\n"
    files["long.fen"] = VALID_FENS[0] + "\n" + "x" * (1 << 20) + "\n" + VALID_FENS[1] + "\n"
    files["empty.fen"] = ""
    files["mixed.fen"] = "\n".join(random_fen(rng) for _ in range(100)) + "\n"
    paths = []
    for name, text in files.items():
        path = os.path.join(directory, name)
        with open(path, "wb") as f:
            f.write(encode(text))
        paths.append(path)
    return paths


# ------------------------------------------------------------------------------------------------
# Driving the program


class Program:
    """The binary with its three pipes; the output is counted as it arrives, not kept."""

    SANITIZER_MARKS = (b"AddressSanitizer", b"LeakSanitizer", b"runtime error:", b"UndefinedBehaviorSanitizer")

    def __init__(self, binary, args, cwd):
        self.process = subprocess.Popen([binary] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=cwd)
        self.lock = threading.Condition()
        self.bestmoves = 0
        # The decision of each "go", in order (UCI mode runs with "debug on").
        self.decisions = []
        self.readyoks = 0
        self.uciok = 0
        self.prompts = 0
        self.out_tail = b""
        self.err_lines = 0
        self.err_sample = []
        self.sanitizer = False
        self.threads = [threading.Thread(target=self._read_out, daemon=True),
                        threading.Thread(target=self._read_err, daemon=True)]
        for t in self.threads:
            t.start()

    def _read_out(self):
        pending = b""
        tail = b""
        fd = self.process.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            lines = (pending + chunk).split(b"\n")
            pending = lines.pop()
            # The console prompt is a line break and "->" with nothing after it: counted in the
            # raw stream, across the edges of the chunks.
            prompts = (tail + chunk).count(b"\n->")
            tail = (tail + chunk)[-2:]
            with self.lock:
                for line in lines:
                    if line.startswith(b"bestmove"):
                        self.bestmoves += 1
                    elif line.startswith(b"info string go "):
                        self.decisions.append(decision(line.decode("latin-1")))
                    elif line == b"readyok":
                        self.readyoks += 1
                    elif line == b"uciok":
                        self.uciok += 1
                self.prompts += prompts
                self.out_tail = (self.out_tail + chunk)[-4096:]
                self.lock.notify_all()
        with self.lock:
            self.lock.notify_all()

    def _read_err(self):
        for line in self.process.stderr:
            with self.lock:
                self.err_lines += 1
                if len(self.err_sample) < 8 and line not in self.err_sample:
                    self.err_sample.append(line[:200])
                if any(mark in line for mark in self.SANITIZER_MARKS):
                    self.sanitizer = True

    def send(self, text):
        self.process.stdin.write(encode(text))

    def flush(self):
        self.process.stdin.flush()

    def wait_for(self, predicate, deadline):
        with self.lock:
            while not predicate(self):
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None and not predicate(self):
                    return predicate(self)
                self.lock.wait(min(left, 0.5))
            return True

    def kill(self):
        try:
            self.process.kill()
        except OSError:
            pass


def terminator(rng, nxt):
    roll = rng.random()
    if roll < 0.1:
        return "\r\n"
    if roll < 0.15 and nxt:  # a lone CR before an empty line would merge with its LF
        return "\r"
    return "\n"


def run_once(mode, binary, script, cwd, timeout, rng):
    """Sends one script; returns (ok, message, figures, the lines sent)."""
    deadline = time.monotonic() + timeout
    args = [] if mode == "uci" else ["-console"]
    program = Program(binary, args, cwd)
    figures = {"searches": 0, "timed": 0, "late": 0, "late_answers": []}
    sent_lines = []

    def send(line, nxt):
        program.send(line + terminator(rng, nxt))
        sent_lines.append(line)

    try:
        if mode == "uci":
            if not program.wait_for(lambda p: p.uciok >= 1, deadline):
                return False, "no greeting", figures, sent_lines
            send("debug on", script[0][0] if script else "x")
        expected_ready = 0
        goes = 0
        for index, (line, kind) in enumerate(script):
            nxt = script[index + 1][0] if index + 1 < len(script) else "x"
            if kind.startswith("timed"):
                # The answer's clock starts when the engine reads "go", not while it still works
                # through the lines before it.
                send("isready", line)
                expected_ready += 1
                program.flush()
                if not program.wait_for(lambda p: p.readyoks >= expected_ready, deadline):
                    return False, "no readyok before line %d" % index, figures, sent_lines
            send(line, nxt)
            if (uci_words(line) if mode == "uci" else line) == "isready":
                expected_ready += 1
            if kind == "search":
                program.flush()
                if not program.wait_for(lambda p: p.prompts >= len(sent_lines) + 1, deadline):
                    return False, "no prompt after line %d: %r" % (index, line[:200]), figures, sent_lines
            if not kind.startswith("timed") and kind != "go":
                continue
            goes += 1
            program.flush()
            started = time.monotonic()
            # The engine says what it decided before its search starts, and always before "bestmove".
            if not program.wait_for(lambda p: len(p.decisions) >= goes or p.bestmoves >= goes, deadline):
                return False, "no answer for line %d: %r" % (index, line[:200]), figures, sent_lines
            if len(program.decisions) < goes:
                return False, "no decision reported for line %d: %r" % (index, line[:200]), figures, sent_lines
            decided = program.decisions[goes - 1]
            if kind.startswith("timed"):
                if decided["budget"] is None or decided["ponder"] or decided["infinite"]:
                    return False, "line %d: %r not searched on the clock: %r" % (index, line, decided), figures, \
                        sent_lines
                allowed = min(int(kind.split()[1]), decided["budget"] + SLACK_MS)
            elif decided["ponder"] and ends_soon(decided):
                send(rng.choice(["stop", "stop", "ponderhit"]), nxt)
            elif decided["ponder"] or decided["infinite"] or not ends_soon(decided):
                send("stop", nxt)  # a search held for the host, or a long one: its answer comes at once
            program.flush()
            if not program.wait_for(lambda p: p.bestmoves >= goes, deadline):
                return False, "no bestmove for line %d: %r" % (index, line[:200]), figures, sent_lines
            if kind.startswith("timed"):
                figures["timed"] += 1
                took = (time.monotonic() - started) * 1000
                figures["worst"] = max(figures.get("worst", 0.0), took / max(allowed, 1))
                if took > allowed:
                    figures["late"] += 1
                    figures["late_answers"].append("%s: %.0f ms, budget %d ms" % (line, took, decided["budget"]))
        figures["searches"] = goes if mode == "uci" else sum(1 for _, k in script if k == "search")
        if mode == "uci":
            program.send("isready\n")
            expected_ready += 1
            program.flush()
            if not program.wait_for(lambda p: p.readyoks >= expected_ready, deadline):
                return False, "isready answered %d of %d times" % (program.readyoks, expected_ready), figures, sent_lines
            if figures["late"]:
                return False, "%d of %d timed answers came late (%s)" % (
                    figures["late"], figures["timed"], "; ".join(figures["late_answers"])), figures, sent_lines
        else:
            program.flush()
            if not program.wait_for(lambda p: p.prompts >= len(sent_lines) + 1, deadline):
                return False, "%d prompts for %d lines" % (program.prompts, len(sent_lines)), figures, sent_lines
        program.send("quit\n")
        program.flush()
        program.process.stdin.close()
        try:
            status = program.process.wait(max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            return False, "no exit after quit", figures, sent_lines
        for t in program.threads:
            t.join(5)
        figures["stderr"] = program.err_lines
        figures["sample"] = program.err_sample
        if program.sanitizer:
            return False, "sanitizer report on standard error", figures, sent_lines
        if status != 0:
            return False, "exit status %d" % status, figures, sent_lines
        return True, "", figures, sent_lines
    except (BrokenPipeError, ConnectionResetError):
        program.process.wait(5)
        return False, "the program closed its input (exit status %s)" % program.process.poll(), figures, sent_lines
    finally:
        figures.setdefault("stderr", program.err_lines)
        figures.setdefault("sample", program.err_sample)
        figures["tail"] = program.out_tail[-600:]
        program.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--lines", type=int, default=100000, help="lines per mode")
    parser.add_argument("--chunk", type=int, default=5000, help="lines per program run")
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "varnolt"))
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--timeout", type=float, default=300.0, help="seconds per run")
    parser.add_argument("--modes", default="uci,console")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else int(time.time())
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print("stress: no program at %s (build it first)" % binary)
        return 2
    print("stress: %s, %d lines per mode in runs of %d, seed %d" % (binary, args.lines, args.chunk, seed))
    failures = 0
    with tempfile.TemporaryDirectory(prefix="varnolt-stress-") as cwd:
        files = make_testset_files(cwd, random.Random(seed))
        for mode in args.modes.split(","):
            rng = random.Random("%d-%s" % (seed, mode))
            start = time.monotonic()
            lines = byte_count = searches = err_lines = runs = failed = timed = late = 0
            worst = 0.0
            run = 0
            while lines < args.lines:
                count = min(args.chunk, args.lines - lines)
                script = uci_script(rng, count) if mode == "uci" else console_script(rng, count, files)
                run_start = time.monotonic()
                ok, message, figures, sent_lines = run_once(mode, binary, script, cwd, args.timeout, rng)
                runs += 1
                lines += len(script)
                byte_count += sum(len(encode(line)) + 1 for line, _ in script)
                searches += figures.get("searches", 0)
                timed += figures.get("timed", 0)
                late += figures.get("late", 0)
                worst = max(worst, figures.get("worst", 0.0))
                err_lines += figures.get("stderr", 0)
                if not ok:
                    failed += 1
                    out_dir = os.path.join(HERE, "out")
                    os.makedirs(out_dir, exist_ok=True)
                    path = os.path.join(out_dir, "stress-%s-%d-run%d.txt" % (mode, seed, run))
                    with open(path, "wb") as f:
                        for line in sent_lines:
                            f.write(encode(line) + b"\n")
                    print("  FAILED %s run %d after %.1f s: %s; lines kept in %s" %
                          (mode, run, time.monotonic() - run_start, message, path))
                    print("  last output: %r" % figures.get("tail", b""))
                run += 1
            elapsed = time.monotonic() - start
            failures += failed
            print("%-7s lines %d (%.1f MB) in %d runs, searches %d, stderr lines %d, %.1f s (%.0f lines/s): %s" %
                  (mode, lines, byte_count / 1e6, runs, searches, err_lines, elapsed, lines / max(elapsed, 1e-9),
                   "ok" if failed == 0 else "%d runs FAILED" % failed))
            if mode == "uci":
                print("        timed searches on hostile positions %d, late answers %d, the slowest in %.2f of its "
                      "allowance (the engine's budget and %d ms, at most the line's time)" % (timed, late, worst, SLACK_MS))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
