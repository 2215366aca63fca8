// Fuzz target: any text given to inputFen either is refused with FenError (the board unchanged) or
// yields a position the rest of the engine can work with: evaluated, and every move two plies
// deep made and taken back with the lists and keys intact.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "test/Perft.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Board board;
    board.setupStart();
    const std::string before = board.getFen();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        board.inputFen(text);
    } catch (const FenError&) {
        if (board.getFen() != before) __builtin_trap();  // a refused text must leave the board alone
        return 0;
    }
    board.getFen();
    Evaluation::evaluate(board);
    Perft::miniMax(board, 2);
    if (!board.consistencyFault().empty()) __builtin_trap();
    return 0;
}
