#pragma once

class Board;

// Static exchange evaluation: the material the side to move wins by a capture when both sides keep
// recapturing on the target square with their least valuable attacker, each free to stop. X-rays
// are found through any piece on the line. Values are in pawns internally, the result in
// centipawns. One static work area: not re-entrant.
class See {
public:
    static int see(const Board& board, int move);
};
