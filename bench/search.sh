#!/bin/sh
# Search speed: nodes per second of a fixed-depth search over the built-in middle-game suite,
# against two installed engines measured on the same positions in the same run, plus the wall
# time of the console speed test and the node signature.
#
#   bench/search.sh [binary] [depth] [peer-movetime-ms] [speedtest-depth]
#
# Defaults: build/varnolt, depth 8, 500 ms per peer search, speedtest 10.
set -e
BIN=${1:-build/varnolt}
DEPTH=${2:-8}
MOVETIME=${3:-500}
SPEEDDEPTH=${4:-10}
BENCH=$(dirname "$0")
exec python3 - "$BIN" "$DEPTH" "$MOVETIME" "$SPEEDDEPTH" "$BENCH" <<'PY'
import os, re, statistics, subprocess, sys, time

binary, depth, movetime, speed_depth, bench = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
sys.path.insert(0, os.path.join(bench, 'lib'))
import speedsuite
suite = speedsuite.positions()
assert len(suite) == 50, len(suite)
INFO = re.compile(r'info .*? nodes (\d+) nps \d+ time (\d+) ')

def ours(fen):
    """Nodes and milliseconds of the last iteration of a fixed-depth console search."""
    # "quit" goes only after the search's "Time: " line: the console search reads its input, and a
    # quit it meets ends the program before the search has finished.
    p = subprocess.Popen([binary, '-console'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, bufsize=1)
    p.stdin.write('setboard %s\nsearch %d d\n' % (fen, depth)); p.stdin.flush()
    out = []
    for line in p.stdout:
        out.append(line)
        if line.startswith('Time: '): break
    p.stdin.write('quit\n'); p.stdin.close(); p.wait(timeout=60)
    last = [m for m in INFO.finditer(''.join(out))][-1]
    return int(last.group(1)), int(last.group(2))

class Peer:
    def __init__(self, name, path, options):
        self.name, self.path, self.options = name, path, options
        self.p = None
    def start(self):
        self.p = subprocess.Popen([self.path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send('uci'); self.until('uciok')
        for o in self.options: self.send(o)
        self.send('isready'); self.until('readyok')
    def send(self, s):
        self.p.stdin.write(s + '\n'); self.p.stdin.flush()
    def until(self, prefix):
        lines = []
        while True:
            l = self.p.stdout.readline()
            if not l: raise RuntimeError(self.name + ' ended')
            l = l.strip(); lines.append(l)
            if l.startswith(prefix): return lines
    def nps(self, fen):
        self.send('ucinewgame'); self.send('isready'); self.until('readyok')
        self.send('position fen ' + fen); self.send('go movetime %d' % movetime)
        lines = self.until('bestmove')
        nodes = ms = None
        for l in lines:
            m = re.search(r' nodes (\d+)', l); t = re.search(r' time (\d+)', l)
            if m and t: nodes, ms = int(m.group(1)), int(t.group(1))
        return nodes * 1000.0 / max(ms, 1)
    def stop(self):
        try:
            self.send('quit'); self.p.wait(timeout=5)
        except Exception:
            self.p.kill()

def full(fen):
    return fen if len(fen.split()) >= 6 else fen + ' 0 1'

peers = [p for p in (
    Peer('toga2', '/usr/games/toga2', ['setoption name Hash value 16', 'setoption name OwnBook value false']),
    Peer('glaurung', '/usr/games/glaurung', ['setoption name Threads value 1', 'setoption name Hash value 16',
                                              'setoption name OwnBook value false']),
) if os.path.exists(p.path)]
for p in peers: p.start()

our_nodes = our_ms = 0
ratios = {p.name: [] for p in peers}
peer_nps = {p.name: [] for p in peers}
for i, fen in enumerate(suite):
    nodes, ms = ours(fen)
    our_nodes += nodes; our_ms += ms
    mine = nodes * 1000.0 / max(ms, 1)
    for p in peers:          # alternate engine by engine on every position
        theirs = p.nps(full(fen))
        peer_nps[p.name].append(theirs)
        ratios[p.name].append(mine / theirs)
    print('position %2d: ours %9.0f nps (%d nodes, %d ms)%s' % (i + 1, mine, nodes, ms,
          ''.join('  %s %9.0f' % (p.name, peer_nps[p.name][-1]) for p in peers)), flush=True)
for p in peers: p.stop()

print()
print('Varnolt depth %d over the middle-game suite: %d nodes in %d ms, %.0f nodes per second'
      % (depth, our_nodes, our_ms, our_nodes * 1000.0 / max(our_ms, 1)))
for p in peers:
    print('%-9s go movetime %d: median %.0f nodes per second; median of paired ratios Varnolt/%s = %.3f'
          % (p.name, movetime, statistics.median(peer_nps[p.name]), p.name, statistics.median(ratios[p.name])))

# Wall time of the console speed test.
t0 = time.time()
out = subprocess.run([binary, '-console'], input='speedtest %d\nquit\n' % speed_depth, capture_output=True,
                     text=True, timeout=3600).stdout
wall = time.time() - t0
total = re.findall(r'^(?:->)?Time: (\S+)', out, re.M)
print('speedtest %d: wall time %.1f s (its own closing line: Time: %s)' % (speed_depth, wall, total[-1] if total else '?'))

# The node signature: the suite at depth 5 from a fresh program, summed over the positions.
out = subprocess.run([binary, '-console'], input='speedtest 5\nquit\n', capture_output=True, text=True,
                     timeout=600).stdout
signature = 0
for block in re.split(r'Position \d+/50', out)[1:]:
    found = INFO.findall(block)
    signature += int(found[-1][0])
print('node signature (middle-game suite, depth 5): %d' % signature)
PY
