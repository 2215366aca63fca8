#include "board/Move.h"

std::string Move::positionToString(int square) {
    std::string text;
    // Only on-board squares have a name; anything else would read past the file letters.
    if (square < 0 || (square & 0x88) != 0) return "??";
    text += "abcdefgh"[square % 16];
    text += std::to_string(square / 16 + 1);
    return text;
}

std::string Move::inputNotation(int move) {
    std::string text = positionToString(fromIndex(move)) + positionToString(toIndex(move));
    switch (moveType(move)) {
        case 4: text += 'q'; break;
        case 5: text += 'r'; break;
        case 6: text += 'b'; break;
        case 7: text += 'n'; break;
        default: break;
    }
    return text;
}
