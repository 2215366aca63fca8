#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class Board;

// An opening book in the published Polyglot format: 16-byte big-endian records (key, move, weight,
// learn) sorted by key. The file stays open for the whole run and is never loaded into memory:
// each lookup bisects the records on disk and reads the neighbours with the same key.
class Book {
public:
    static constexpr const char* FILE_NAME = "performance.bin";

    // The book opened from the book file (the "Book File" option, "performance.bin" unless set),
    // a path relative to the working directory; nullptr when it cannot be opened or is no Polyglot
    // book (a later call tries again).
    static Book* getInstance();
    // Why the book file was refused by the last getInstance(), as a sentence that names the file:
    // it is no Polyglot book (and why), it is a folder, or it cannot be read. "" when it was used
    // or is not there.
    static const std::string& refusal();
    // The book file's path. Setting it closes the book open so far; the next getInstance() opens
    // the new file.
    static const std::string& fileName();
    static void setFileName(const std::string& path);
    // Why a book file is no Polyglot book: its size is not a whole number of records, or its keys
    // are not sorted. "" for a sound book.
    std::string checkFormat();
    // A book on any path (tests write their own files); nullptr when it cannot be opened.
    static std::unique_ptr<Book> openFile(const std::string& path);

    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // The book move for the board as coordinate text, or "" when the book has none.
    std::string getMoveFromBoard(const Board& board);
    // The same, with the chosen record's weight and the total weight of the position's records.
    struct Choice {
        std::string text;
        int weight = 0;
        std::int64_t total = 0;
    };
    Choice getChoiceFromBoard(const Board& board);
    // A weighted random book move (the 16-bit field) for the key, or -1.
    int getMoveFromKey(std::uint64_t key);
    static std::string convertPolyglotMoveToString(int move, const Board& board);

    std::int64_t getFileLen() const { return fileLen; }

    // One book move of a position and its weight (the unsigned 16-bit fields).
    struct Candidate {
        int move = 0;
        int weight = 0;
    };

    // The book moves of a key in the order the lookup finds them: the record hit by the bisection,
    // then the earlier records nearest first, then the later ones nearest first. False on a read
    // error (the list is then empty).
    bool getCandidates(std::uint64_t key, std::vector<Candidate>& candidates);
    // getMoveFromKey with the draw r in [0, 1) given instead of taken from the clock.
    int getMoveFromKey(std::uint64_t key, double r);
    // The weighted choice for a draw r in [0, 1): the first candidate whose cumulative share of the
    // total exceeds r. -1 without candidates; the first candidate when every weight is 0.
    static int selectMove(const std::vector<Candidate>& candidates, double r);
    // A draw in [0, 1) from a generator seeded with the millisecond clock.
    static double drawFromClock();
    // The draw of a generator seeded with `seed`: well mixed, so nearby seeds give unrelated draws.
    static double drawForSeed(std::uint64_t seed);

private:
    enum class ReadResult { OK, END, ERROR };

    Book(std::FILE* file, std::int64_t length);
    ReadResult readRecord(std::int64_t index, std::uint64_t& key, int& move, int& weight);

    std::FILE* raf = nullptr;
    std::int64_t fileLen = 0;
};
