// Fuzz target: the book reader on arbitrary file contents never reads out of bounds or crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "board/Board.h"
#include "main/Book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/varnolt-fuzz-book-" + std::to_string(getpid()) + ".bin";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);

    auto book = Book::openFile(path);
    if (!book) return 0;
    static Board board;
    board.setupStart();
    book->getMoveFromBoard(board);
    // Keys taken from the file itself, so lookups also hit existing records.
    for (std::size_t at = 0; at + 8 <= size; at += 16 * (size / 64 + 1)) {
        std::uint64_t key = 0;
        for (int i = 0; i < 8; ++i) key = key << 8 | data[at + i];
        const int move = book->getMoveFromKey(key);
        if (move >= 0) Book::convertPolyglotMoveToString(move, board);
    }
    return 0;
}
