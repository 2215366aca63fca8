"""The console's perft, timed by the console itself: shared by the perft benchmarks."""
import re
import subprocess


def millis(text):
    """The console's time text (s.mmm or mm:ss.mmm) in milliseconds."""
    minutes = 0
    if ":" in text:
        m, text = text.split(":")
        minutes = int(m)
    seconds, ms = text.split(".")
    return (minutes * 60 + int(seconds)) * 1000 + int(ms)


def perft_nps(binary, fen, depth, expected, chess960=False):
    """Nodes per second of the console's "perft DEPTH" on FEN; the count must be EXPECTED."""
    script = ("chess960 on\n" if chess960 else "") + f"setboard {fen}\nperft {depth}\nquit\n"
    out = subprocess.run([binary, "-console"], input=script, capture_output=True, text=True, check=True).stdout
    t = re.search(r"Time: ([0-9:.]+)\n(\d+)", out)
    assert t and int(t.group(2)) == expected, out
    return expected * 1000 / max(millis(t.group(1)), 1)
