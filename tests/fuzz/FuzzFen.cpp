// Fuzz target: any text given to inputFen either is refused with FenError (the board unchanged) or
// yields a position the rest of the engine can work with: evaluated, and every move two plies
// deep made and taken back with the lists and keys intact. Every text is read twice, in standard
// chess and in Chess960, where the castling field names rooks; a Chess960 position also survives
// switching the mode off and on again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "test/Perft.h"
#include "transtable/EvalTable.h"
#include "transtable/PawnTable.h"

namespace {

// One evaluator for the whole run, over small tables of its own.
Evaluation& evaluation() {
    static EvalTable evalTable(1);
    static PawnTable pawnTable(1);
    static Evaluation e(evalTable, pawnTable);
    return e;
}

void readAndPlay(Board& board, const std::string& text) {
    board.setupStart();
    const std::string before = board.getFen();
    try {
        board.inputFen(text);
    } catch (const FenError&) {
        if (board.getFen() != before) __builtin_trap();  // a refused text must leave the board alone
        return;
    }
    board.getFen();
    evaluation().evaluate(board);
    Perft::miniMax(board, 2);
    if (!board.consistencyFault().empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Board standard;
    static Board chess960;
    const std::string text(reinterpret_cast<const char*>(data), size);
    readAndPlay(standard, text);
    chess960.setChess960(true);
    readAndPlay(chess960, text);
    // What the board writes it reads back the same.
    const std::string fen = chess960.getFen();
    Board again;
    again.setChess960(true);
    again.inputFen(fen);
    if (again.getFen() != fen || again.castleRookSquare != chess960.castleRookSquare) __builtin_trap();
    chess960.setChess960(false);
    chess960.setChess960(true);
    Perft::miniMax(chess960, 2);
    if (!chess960.consistencyFault().empty()) __builtin_trap();
    return 0;
}
