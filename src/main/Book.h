#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class Board;

// An opening book in the published Polyglot format: 16-byte big-endian records (key, move, weight,
// learn) sorted by key. The file stays open for the whole run and is never loaded into memory:
// each lookup bisects the records on disk and reads the neighbours with the same key.
class Book {
public:
    static constexpr const char* FILE_NAME = "performance.bin";

    // The book opened from "performance.bin" in the working directory; nullptr when it cannot be
    // opened (a later call tries again).
    static Book* getInstance();
    // A book on any path (tests write their own files); nullptr when it cannot be opened.
    static std::unique_ptr<Book> openFile(const std::string& path);

    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // The book move for the board as coordinate text, or "" when the book has none.
    std::string getMoveFromBoard(const Board& board);
    // A weighted random book move (the 16-bit field) for the key, or -1.
    int getMoveFromKey(std::uint64_t key);
    static std::string convertPolyglotMoveToString(int move, const Board& board);

    std::int64_t getFileLen() const { return fileLen; }

private:
    Book(std::FILE* file, std::int64_t length);

    std::FILE* raf = nullptr;
    std::int64_t fileLen = 0;
};
