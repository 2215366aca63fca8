#pragma once

// The piece lists of two boards compared: the tests of generation and perft that promise lists
// "as making every move would leave them" check it with this.

#include <string>

#include "board/Board.h"

// The first difference of piece lists or list indexes of occupied squares, "" when there is none.
inline std::string listDifference(const Board& a, const Board& b) {
    for (int code = -6; code <= 6; ++code) {
        if (code == 0) continue;
        const Board::PieceList& x = a.listFor(code);
        const Board::PieceList& y = b.listFor(code);
        if (x.count != y.count || x.pieces != y.pieces) return "list of " + std::to_string(code) + " differs";
    }
    for (int sq = 0; sq < 128; ++sq)
        if (a.boardArray[sq] != 0 && a.boardArrayUnique[sq] != b.boardArrayUnique[sq])
            return "list index of square " + std::to_string(sq) + " differs";
    return "";
}
