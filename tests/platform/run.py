#!/usr/bin/env python3
"""The Windows and ARM builds run as their users run them: under wine and under qemu-aarch64.

Each emulated program is checked against the native build of the same source:
  - a UCI session as a GUI holds it: uci, isready, the id and option lines (the native ones),
    a position with moves, "go movetime 300" answered in time with a legal move, "isready" and
    "stop" during "go infinite" answered within 0.3 s, "quit" with exit status 0;
  - the same answers whether the lines end LF, CR or CR LF;
  - "bench 5" ends with 1104255 nodes; a console session (perft 4 of the start position, divide,
    the board, the evaluation, the help texts) prints the native text, Windows' CR LF line ends
    aside; a Windows line ends CR LF everywhere, an ARM line LF only;
  - a short game of each against the native build through tools/match.py, which proves the clock
    and the input poll;
  - with the Syzygy test tables (--syzygy, by default ../shared/data/syzygy beside the tree):
    "tbprobe" in the console gives the native answers over a set of endgames, and a search of a
    KRPvKR position reports tbhits and plays the native move.
The Windows program runs twice: started from this Linux process it reads Linux pipes; through
GuiPipes.exe, which starts it as a Windows GUI does, it reads Windows pipes.

    tests/platform/run.py --native build/varnolt --windows build-windows/varnolt.exe \\
        --arm build-aarch64/varnolt
"""

import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BENCH_NODES = 1104255
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"
CONSOLE_SCRIPT = [
    "help", "help perft", "help setboard", "setboard " + START_FEN, "perft 4", "divide 2", "board", "eval",
    "evalmirror", "move e2e4 e7e5 g1f3", "board", "eval",
    "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "divide 3",
    "chess960 on", "setboard bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "divide 2",
    "board", "chess960 off", "nonsense", "quit",
]

# Endgames of the test tables (up to five pieces) and three positions they do not cover.
TB_FENS = [
    "k7/8/8/8/8/8/8/4KQ2 w - - 0 1",        # KQvK, white wins
    "8/8/8/4k3/8/8/8/R3K3 b - - 0 1",       # KRvK, black to move loses
    "8/8/8/4k3/8/8/8/KN6 w - - 0 1",        # KNvK, a draw
    "7k/8/8/8/8/8/8/KBN5 w - - 0 1",        # KBNvK
    "8/4P3/8/8/8/8/k7/4K3 w - - 0 1",       # KPvK, one move from promotion
    "8/8/8/8/4pP2/8/8/K6k b - f3 0 1",      # KPvKP, en passant
    "8/8/8/3k4/8/8/2r5/K2Q4 b - - 0 1",     # KQvKR, black to move
    "3K4/3P1k2/8/8/8/8/r7/4R3 w - - 0 1",   # KRPvKR, won
    "8/3kP3/8/4K3/8/8/r7/7R w - - 0 1",     # KRPvKR, a promotion that draws
    "8/8/4k3/8/8/2K5/2P5/8 b - - 50 90",    # KPvK, the fifty-move counter at 50
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",     # castling rights
    "4k3/4p3/8/8/8/8/3PP3/R3K3 w - - 0 1",  # six pieces
]
TB_SEARCH_FEN = "3K4/3P1k2/8/8/8/8/r7/4R3 w - - 0 1"

failures = []


def check(ok, what):
    print(("  ok   " if ok else "  FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


class Runner:
    """How to start one build: the command words before the program's own words."""

    def __init__(self, name, prefix, env, line_end, scale):
        self.name, self.prefix, self.env, self.line_end, self.scale = name, prefix, env, line_end, scale

    def path(self, folder):
        """A folder as the program's system names it: Windows programs see the Linux tree as Z:."""
        folder = os.path.abspath(folder)
        return "Z:" + folder.replace("/", "\\") if self.line_end == "\r\n" else folder

    def run(self, words, text, timeout=600):
        proc = subprocess.run(self.prefix + words, input=text.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=self.env, timeout=timeout)
        return proc.returncode, proc.stdout

    def wrapper(self, folder):
        """An executable script that starts this build, for the match script."""
        path = os.path.join(folder, "engine-" + re.sub(r"[^a-z0-9]+", "-", self.name.lower()))
        with open(path, "w") as f:
            f.write("#!/bin/sh\n")
            for key in ("WINEPREFIX", "WINEDEBUG"):
                if key in self.env:
                    f.write(f"export {key}='{self.env[key]}'\n")
            f.write("exec " + " ".join(f"'{w}'" for w in self.prefix) + ' "$@"\n')
        os.chmod(path, 0o755)
        return path


class Session:
    """A running UCI engine; a thread reads its output into lines, each with its arrival time."""

    def __init__(self, runner):
        self.proc = subprocess.Popen(runner.prefix, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=runner.env)
        self.lines = queue.Queue()
        self.raw = bytearray()
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        pending = b""
        while True:
            chunk = self.proc.stdout.read1(65536)
            now = time.monotonic()
            if not chunk:
                self.lines.put(None)
                return
            self.raw += chunk
            pending += chunk
            *whole, pending = pending.split(b"\n")
            for line in whole:
                self.lines.put((line.rstrip(b"\r").decode(), now))

    def send(self, text):
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    def until(self, predicate, timeout):
        """The lines up to the one that satisfies predicate and its arrival time; None on time out."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None, None
            try:
                item = self.lines.get(timeout=left)
            except queue.Empty:
                return None, None
            if item is None:
                return None, None
            line, when = item
            seen.append(line)
            if predicate(line):
                return seen, when

    def close(self, timeout):
        """The exit status after the end of input, or None when the program did not end."""
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


def line_ends_ok(runner, raw):
    """A Windows program ends every line CR LF, the others LF alone."""
    data = bytes(raw)
    if runner.line_end == "\r\n":
        return data.count(b"\n") == data.count(b"\r\n") and data.count(b"\r") == data.count(b"\r\n")
    return b"\r" not in data


def text_of(raw):
    return bytes(raw).replace(b"\r\n", b"\n").decode()


def legal_moves(native, fen):
    """The legal moves of a position, from the native console's divide 1."""
    _, out = native.run(["-console"], f"setboard {fen}\ndivide 1\nquit\n")
    return set(re.findall(r"^(?:->)?([a-h][1-8][a-h][1-8][qrbn]?) 1$", text_of(out), re.M))


def uci_session(runner, native_header, legal_after_e5):
    print(f"{runner.name}: UCI session", flush=True)
    s = Session(runner)
    slack = 0.1 * runner.scale
    try:
        s.send("uci\n")
        lines, _ = s.until(lambda l: l == "uciok", 60)
        # UCI mode starts with the id, the options and uciok, which answer the first "uci"; a later
        # "uci" is answered with them again.
        s.send("uci\n")
        lines2, _ = s.until(lambda l: l == "uciok", 30) if lines else (None, None)
        check(lines is not None and lines2 is not None, "uci answered with uciok")
        if lines2 is not None:
            check(lines + lines2 == native_header, f"id and {sum(l.startswith('option ') for l in lines)} option "
                  "lines as the native program prints them")
        s.send("setoption name Hash value 32\nisready\n")
        check(s.until(lambda l: l == "readyok", 30)[0] is not None, "isready answered with readyok")

        s.send("position startpos moves e2e4 e7e5\n")
        sent = time.monotonic()
        s.send("go movetime 300\n")
        lines, when = s.until(lambda l: l.startswith("bestmove"), 10 * runner.scale)
        if check(lines is not None, "go movetime 300 answered"):
            spent = when - sent
            check(spent <= 0.3 + slack, f"answered in time: {spent * 1000:.0f} ms for 300 ms "
                  f"(allowed {(0.3 + slack) * 1000:.0f})")
            move = lines[-1].split()[1]
            check(move in legal_after_e5, f"bestmove {move} is legal after e2e4 e7e5")
            check(any(l.startswith("info score") for l in lines), "info lines before the bestmove")

        s.send("position startpos moves e2e4 e7e5 g1f3\ngo infinite\n")
        infos, _ = s.until(lambda l: l.startswith("info score") and " depth 4 " in l, 30 * runner.scale)
        check(infos is not None and not any(l.startswith("bestmove") for l in infos), "go infinite searches")
        time.sleep(0.5 * runner.scale)
        sent = time.monotonic()
        s.send("isready\n")
        lines, when = s.until(lambda l: l == "readyok", 5)
        check(lines is not None and when - sent <= 0.3 and not any(l.startswith("bestmove") for l in lines),
              f"isready during go infinite answered within 0.3 s ({(when - sent) * 1000 if when else -1:.0f} ms), "
              "the search going on")
        time.sleep(0.5 * runner.scale)
        sent = time.monotonic()
        s.send("stop\n")
        lines, when = s.until(lambda l: l.startswith("bestmove"), 5)
        if check(lines is not None, "stop during go infinite answered with a bestmove"):
            check(when - sent <= 0.3, f"stop answered within 0.3 s: {(when - sent) * 1000:.0f} ms")

        s.send("quit\n")
        status = s.close(30)
        check(status == 0, f"quit: exit status {status}")
        check(line_ends_ok(runner, s.raw), "every line ends " + ("CR LF" if runner.line_end == "\r\n" else "LF"))
    finally:
        if s.proc.poll() is None:
            s.proc.kill()


def answers_to_lines(runner, end):
    """The answers, info lines aside, to lines ended by `end`: a search to depth 3, then isready and
    quit once its bestmove is out, so that neither line can reach the search (where quit ends the
    program before a bestmove, or after one, as the search's polls and its end fall)."""
    s = Session(runner)
    try:
        s.send(end.join(["uci", "isready", "position startpos moves e2e4", "go depth 3"]) + end)
        s.until(lambda l: l.startswith("bestmove"), 60 * runner.scale)
        s.send("isready" + end)
        s.until(lambda l: l == "readyok", 30 * runner.scale)
        s.send("quit" + end)
        status = s.close(30)
    finally:
        if s.proc.poll() is None:
            s.proc.kill()
    return status, [l for l in text_of(s.raw).split("\n") if not l.startswith("info")]


def line_end_forms(runner, native_text):
    """The same lines ended LF, CR and CR LF give the native answers."""
    print(f"{runner.name}: input line ends", flush=True)
    for name, end in (("LF", "\n"), ("CR", "\r"), ("CR LF", "\r\n")):
        status, got = answers_to_lines(runner, end)
        check(status == 0 and got == native_text, f"lines ended {name}: the native answers, exit status {status}")


def bench_and_console(runner, native_console):
    print(f"{runner.name}: bench and console", flush=True)
    status, out = runner.run(["bench", "5"], "", timeout=300 * runner.scale)
    last = text_of(out).rstrip("\n").split("\n")[-1]
    check(status == 0 and re.fullmatch(rf"{BENCH_NODES} nodes \d+ nps", last) is not None, f"bench 5: {last}")
    status, out = runner.run(["-console"], "\n".join(CONSOLE_SCRIPT) + "\n", timeout=300 * runner.scale)
    text = mask_times(text_of(out))
    check(re.search(r"^(?:->)?197281$", text, re.M) is not None, "perft 4 of the start position: 197281")
    check(status == 0 and text == native_console, "the console prints the native text (perft, divide, board, "
          "eval, evalmirror, help, Chess960)")
    check(line_ends_ok(runner, out), "every console line ends " + ("CR LF" if runner.line_end == "\r\n" else "LF"))


def mask_times(text):
    return re.sub(r"Time: [0-9:.]+", "Time: T", text)


# A file read at once: the search to depth 1 meets the end of input, which it reads as a stop, at
# its first poll or not at all, and a stop before the first iteration lets that iteration finish:
# the same answer either way.
FILE_SCRIPT = "uci\nisready\nposition startpos moves e2e4\ngo depth 1\n"


def redirected_file(runner, native_text):
    """Standard input from a file, as "varnolt < commands.txt" gives it."""
    print(f"{runner.name}: input from a file", flush=True)
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(FILE_SCRIPT)
        path = f.name
    try:
        with open(path, "rb") as f:
            proc = subprocess.run(runner.prefix, stdin=f, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  env=runner.env, timeout=120)
        got = [l for l in text_of(proc.stdout).split("\n") if not l.startswith("info")]
        check(proc.returncode == 0 and got == native_text and any(l.startswith("bestmove ") for l in got),
              "a file on standard input: the native answers, a bestmove among them")
    finally:
        os.unlink(path)


def tablebase_probes(runner, folder):
    """The console's tbprobe over TB_FENS, the folder's name masked."""
    script = ["tbpath " + runner.path(folder)]
    for fen in TB_FENS:
        script += ["setboard " + fen, "tbprobe"]
    status, out = runner.run(["-console"], "\n".join(script + ["quit"]) + "\n", timeout=300 * runner.scale)
    return status, text_of(out).replace(runner.path(folder), "TABLES")


def tablebase_search(runner, folder):
    """A search of a KRPvKR position with the tables: its lines up to the bestmove, None on time out."""
    s = Session(runner)
    try:
        s.send(f"uci\nsetoption name SyzygyPath value {runner.path(folder)}\nisready\n")
        s.until(lambda l: l == "readyok", 120 * runner.scale)
        s.send(f"position fen {TB_SEARCH_FEN}\ngo depth 8\n")
        lines, _ = s.until(lambda l: l.startswith("bestmove"), 120 * runner.scale)
        s.send("quit\n")
        s.close(30)
    finally:
        if s.proc.poll() is None:
            s.proc.kill()
    return lines


def tablebases(runner, folder, native_probes, native_search):
    print(f"{runner.name}: Syzygy tables", flush=True)
    status, probes = tablebase_probes(runner, folder)
    loaded = re.search(r"Syzygy tablebases: (\d+) tables", probes)
    check(loaded is not None and int(loaded.group(1)) > 0, "tbpath loads the test tables: " +
          (loaded.group(0) if loaded else "no loading line"))
    check(status == 0 and probes == native_probes, f"tbprobe gives the native answers in {len(TB_FENS)} positions")
    lines = tablebase_search(runner, folder)
    if check(lines is not None, "a search of KRPvKR with the tables answers"):
        hits = [int(h) for l in lines for h in re.findall(r" tbhits (\d+)", l)]
        check(bool(hits) and max(hits) > 0, f"the search reports tbhits (up to {max(hits) if hits else 0})")
        check(lines[-1] == native_search[-1], f"{lines[-1]}, as the native program plays")


def match(runner, native, args, folder):
    print(f"{runner.name}: a short game against the native build", flush=True)
    engine = runner.wrapper(folder)
    base, inc = args.base * runner.scale, args.inc * runner.scale
    command = [sys.executable, os.path.join(ROOT, "tools", "match.py"), "--engine", engine, "--opponent",
               native, "--opponent-option", "none", "--games", str(args.games), "--concurrency", str(args.games),
               "--base", f"{base:g}", "--inc", f"{inc:g}", "--max-plies", str(args.max_plies),
               "--hang-grace", f"{10 * runner.scale:g}", "--out", os.path.join(folder, "match")]
    proc = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    summary = [l for l in proc.stdout.splitlines() if l.startswith(("game ", "Varnolt", "varnolt worst"))]
    for line in summary:
        print("       " + line)
    check(proc.returncode == 0, f"{args.games} games at {base:g} s + {inc:g} s with no illegal move, crash, "
          "hang or time forfeit")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--native", default=os.path.join(ROOT, "build", "varnolt"))
    p.add_argument("--windows", default=os.path.join(ROOT, "build-windows", "varnolt.exe"))
    p.add_argument("--arm", default=os.path.join(ROOT, "build-aarch64", "varnolt"))
    p.add_argument("--arm-sysroot", default="/usr/aarch64-linux-gnu")
    p.add_argument("--games", type=int, default=2, help="games of each emulated build")
    p.add_argument("--base", type=float, default=4.0, help="seconds on each clock, before the scale")
    p.add_argument("--inc", type=float, default=0.05, help="seconds a move, before the scale")
    p.add_argument("--max-plies", type=int, default=160)
    p.add_argument("--qemu-scale", type=float, default=2.0, help="times and slacks under qemu, multiplied")
    p.add_argument("--wine-scale", type=float, default=1.0, help="times and slacks under wine, multiplied")
    p.add_argument("--no-match", action="store_true")
    p.add_argument("--syzygy", default=os.path.join(os.path.dirname(ROOT), "shared", "data", "syzygy"),
                   help="the Syzygy test tables (none: no table checks)")
    args = p.parse_args()

    native = os.path.abspath(args.native)
    folder = tempfile.mkdtemp(prefix="varnolt-platform-")
    try:
        env = dict(os.environ)
        wine_env = dict(env, WINEDEBUG="-all", WINEPREFIX=os.path.join(folder, "wine"))
        runners = [Runner("native", [native], env, "\n", 1.0)]
        if args.windows != "none":
            wine = shutil.which("wine") or sys.exit("wine is not installed (Debian package wine64)")
            exe = os.path.abspath(args.windows)
            gui_pipes = os.path.join(folder, "GuiPipes.exe")
            subprocess.run(["x86_64-w64-mingw32-g++-posix", "-O2", "-static", os.path.join(HERE, "GuiPipes.cpp"),
                            "-o", gui_pipes], check=True)
            started = time.monotonic()
            subprocess.run([wine, exe, "--version"], env=wine_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=True)
            print(f"wine prefix made in {time.monotonic() - started:.1f} s", flush=True)
            runners.append(Runner("Windows under wine, Linux pipes", [wine, exe], wine_env, "\r\n", args.wine_scale))
            runners.append(Runner("Windows under wine, Windows pipes", [wine, gui_pipes, exe], wine_env, "\r\n",
                                  args.wine_scale))
        if args.arm != "none":
            qemu = shutil.which("qemu-aarch64") or sys.exit("qemu-aarch64 is not installed (Debian package qemu-user)")
            runners.append(Runner("ARM under qemu", [qemu, "-L", args.arm_sysroot, os.path.abspath(args.arm)], env,
                                  "\n", args.qemu_scale))

        # The native program's texts, which every build must print.
        _, out = runners[0].run([], "uci\nuci\nquit\n")
        lines = text_of(out).split("\n")
        first = lines.index("uciok")
        native_header = lines[:lines.index("uciok", first + 1) + 1]
        _, native_text = answers_to_lines(runners[0], "\n")
        _, out = runners[0].run([], FILE_SCRIPT)
        native_file_text = [l for l in text_of(out).split("\n") if not l.startswith("info")]
        _, out = runners[0].run(["-console"], "\n".join(CONSOLE_SCRIPT) + "\n")
        native_console = mask_times(text_of(out))
        legal_after_e5 = legal_moves(runners[0], AFTER_E4_E5)
        tables = None if args.syzygy == "none" else os.path.abspath(args.syzygy)
        if tables is not None:
            if not os.path.exists(os.path.join(tables, "KRPvKR.rtbw")):
                sys.exit(f"no Syzygy test tables in {tables} (--syzygy none leaves their checks out)")
            status, native_probes = tablebase_probes(runners[0], tables)
            native_search = tablebase_search(runners[0], tables)
            if status != 0 or native_search is None or "WDL: Win" not in native_probes:
                sys.exit("the native program does not probe the test tables")

        for runner in runners[1:]:
            started = time.monotonic()
            uci_session(runner, native_header, legal_after_e5)
            line_end_forms(runner, native_text)
            redirected_file(runner, native_file_text)
            bench_and_console(runner, native_console)
            if tables is not None and "GuiPipes" not in " ".join(runner.prefix):
                tablebases(runner, tables, native_probes, native_search)
            if not args.no_match:
                match(runner, native, args, folder)
            print(f"{runner.name}: {time.monotonic() - started:.0f} s", flush=True)
    finally:
        if args.windows != "none" and shutil.which("wineserver"):
            # Wine's server outlives the programs a while: it ends before its folder goes.
            subprocess.run(["wineserver", "-k"], env=wine_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)

    if failures:
        print(f"{len(failures)} checks failed:")
        for f in failures:
            print("  " + f)
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
