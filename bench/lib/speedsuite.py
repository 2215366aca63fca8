"""The positions of the program's speed tests and bench, read from src/test/SpeedSuite.inc: the
file the program itself includes, one position a line, in the program's order."""

import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SUITE_FILE = os.path.join(ROOT, "src", "test", "SpeedSuite.inc")


def positions(kind="SUITE_MIDDLE_GAME"):
    """The FEN texts of one suite: kind is SUITE_MIDDLE_GAME (50 positions) or SUITE_ENDGAME (46)."""
    head = kind + '("'
    with open(SUITE_FILE) as f:
        return [line.rstrip("\n")[len(head):-2] for line in f if line.startswith(head)]
