#include "main/ConsoleBoard.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "def/Text.h"
#include "engine/SearchTypes.h"
#include "main/Uci.h"

namespace {

// A game on the console board leaves the search its plies of history, as one in UCI mode does.
constexpr int GAME_PLY_LIMIT = Board::HISTORY_SIZE - Search::MAX_PLY;

}  // namespace

std::string ConsoleBoard::diagram(const Board& board) {
    // The diagram is read from the FEN, so the two never disagree.
    const std::string fen = board.getFen();
    const std::vector<std::string> ranks = Text::split(fen.substr(0, fen.find(' ')), '/');
    std::string text;
    for (std::size_t r = 0; r < ranks.size(); ++r) {
        text += std::to_string(8 - static_cast<int>(r)) + " ";
        for (const char c : ranks[r]) {
            if (c >= '1' && c <= '8') {
                for (int n = 0; n < c - '0'; ++n) text += " .";
            } else {
                text += ' ';
                text += c;
            }
        }
        text += '\n';
    }
    text += "   a b c d e f g h\n";
    text += "\n";
    text += board.toMove == 1 ? "White to move\n" : "Black to move\n";
    text += "FEN: " + fen + "\n";
    char key[32];
    std::snprintf(key, sizeof key, "%016llx",
                  static_cast<unsigned long long>(static_cast<std::uint64_t>(board.zobristKey)));
    text += std::string("Key: ") + key + "\n";
    return text;
}

std::string ConsoleBoard::playMoves(Board& board, const std::string& moves) {
    // Played on a copy, which replaces the board only when the whole line was legal.
    const std::unique_ptr<Board> game = std::make_unique<Board>(board);
    std::string played;
    for (const std::string& word : Text::split(moves)) {
        if (word.empty()) continue;
        const std::string after = played.empty() ? "" : " after" + played;
        if (game->historyIndex + 1 >= GAME_PLY_LIMIT)
            return "the game is too long to play \"" + word + "\"" + after + "; the board is unchanged";
        const int move = Uci::receiveMove(word, *game);
        if (move == 0) return "\"" + word + "\" is not a legal move" + after + "; the board is unchanged";
        game->makeMove(move);
        played += " " + word;
    }
    if (played.empty()) return "move needs one or more moves, for example \"move e2e4 e7e5\"";
    board = *game;
    return "";
}
