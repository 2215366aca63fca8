#pragma once

#include <string>

class Board;

// The console's commands for a person at the board: a diagram of the position, and moves played
// on it in coordinate notation.
class ConsoleBoard {
public:
    // Ranks 8 to 1, pieces as their FEN letters and "." for an empty square, the files under the
    // diagram; then the side to move, the FEN and the position key in hexadecimal. Each line ends
    // in a line break.
    static std::string diagram(const Board& board);
    // Plays the words of `moves` (coordinate moves separated by spaces) in order. They are all
    // played or none is: for an illegal move, or a game that would outgrow the history the search
    // needs, the board is left as it was and the reason is returned. "" when every move was played.
    static std::string playMoves(Board& board, const std::string& moves);
};
