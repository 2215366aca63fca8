#include "main/Book.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <string>
#include <utility>
#include <vector>

#include "board/Board.h"
#include "def/Definitions.h"
#include "transtable/Zobrist.h"

namespace {

constexpr std::int64_t RECORD_SIZE = 16;
// Indices into Board::boardArray, where ranks lie 16 apart: E8 is 7 * 16 + 4 = 116.
constexpr int E1 = 4;
constexpr int E8 = 116;

std::unique_ptr<Book> instance;
std::string lastRefusal;
std::string bookPath = Book::FILE_NAME;

// Takes its state by value and keeps none, so the same input gives the same output.
std::uint64_t splitmix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Assembles the value byte by byte, so the result does not depend on the host's byte order: 01 02
// gives 1 * 256 + 2 = 258. At most 8 bytes fit.
std::uint64_t readBigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

Book::Book(std::FILE* file, std::int64_t length) : raf(file), fileLen(length) {}

Book::~Book() {
    if (raf != nullptr) std::fclose(raf);
}

std::unique_ptr<Book> Book::openFile(const std::string& path) {
    // A folder opens for reading on some systems, and its "length" is then nonsense.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    if (fseeko(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const off_t length = ftello(file);
    if (length < 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<Book>(new Book(file, static_cast<std::int64_t>(length)));
}

Book* Book::getInstance() {
    // Only a successful open of a sound book is kept; a missing or refused file is tried again on
    // the next call.
    if (!instance) {
        lastRefusal.clear();
        std::error_code error;
        if (std::filesystem::is_directory(bookPath, error)) {
            lastRefusal = bookPath + " is a folder, not a Polyglot book, and is not used";
            return nullptr;
        }
        errno = 0;
        std::unique_ptr<Book> book = openFile(bookPath);
        if (book) {
            const std::string fault = book->checkFormat();
            if (fault.empty()) instance = std::move(book);
            else lastRefusal = bookPath + " is not a Polyglot book and is not used: " + fault;
        } else if (std::filesystem::exists(bookPath, error)) {
            const int cause = errno;
            lastRefusal = bookPath + " cannot be read and is not used" +
                          (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
        }
    }
    return instance.get();
}

const std::string& Book::refusal() { return lastRefusal; }

const std::string& Book::fileName() { return bookPath; }

void Book::setFileName(const std::string& path) {
    bookPath = path;
    instance.reset();
    lastRefusal.clear();
}

std::string Book::checkFormat() {
    // An empty file passes: 0 is a multiple of 16 and the loop below has no records to visit.
    if (fileLen % RECORD_SIZE != 0)
        return "its size, " + std::to_string(fileLen) + " bytes, is not a multiple of " + std::to_string(RECORD_SIZE);
    // One pass over the records in order: each key at least the one before.
    if (fseeko(raf, 0, SEEK_SET) != 0) return "it cannot be read";
    std::vector<unsigned char> chunk(static_cast<std::size_t>(RECORD_SIZE) * 4096);
    // Kept across chunks, so the first key of a chunk is also compared with the last key of the
    // chunk before.
    std::uint64_t previous = 0;
    std::int64_t index = 0;
    while (index < fileLen / RECORD_SIZE) {
        // Counts whole records, not bytes; a short read is fine because the outer loop continues
        // from index.
        const std::size_t got = std::fread(chunk.data(), static_cast<std::size_t>(RECORD_SIZE), 4096, raf);
        if (got == 0) return "it cannot be read";
        for (std::size_t i = 0; i < got; ++i, ++index) {
            const std::uint64_t key = readBigEndian(chunk.data() + i * RECORD_SIZE, 8);
            // Equal keys are allowed, since a position may have several moves.
            if (index > 0 && key < previous)
                return "its keys are not sorted (record " + std::to_string(index) + ")";
            previous = key;
        }
    }
    return "";
}

// The output arguments are written only when the result is OK.
Book::ReadResult Book::readRecord(std::int64_t index, std::uint64_t& key, int& move, int& weight) {
    // A trailing partial record does not count: nothing is read past the last whole record.
    if (index < 0 || index >= fileLen / RECORD_SIZE) return ReadResult::END;
    if (fseeko(raf, static_cast<off_t>(index * RECORD_SIZE), SEEK_SET) != 0) return ReadResult::ERROR;
    unsigned char bytes[RECORD_SIZE];
    if (std::fread(bytes, 1, RECORD_SIZE, raf) != static_cast<std::size_t>(RECORD_SIZE)) {
        // The error flag must be read before clearerr resets it; without the reset, a later short
        // read could be mistaken for an error.
        const bool failed = std::ferror(raf) != 0;
        std::clearerr(raf);
        return failed ? ReadResult::ERROR : ReadResult::END;
    }
    key = readBigEndian(bytes, 8);
    move = static_cast<int>(readBigEndian(bytes + 8, 2));
    weight = static_cast<int>(readBigEndian(bytes + 10, 2));
    // Bytes 12-15 hold the learning value, which the engine ignores.
    return ReadResult::OK;
}

// An absent key is not a failure: it returns true with an empty list.
bool Book::getCandidates(std::uint64_t key, std::vector<Candidate>& candidates) {
    candidates.clear();
    std::uint64_t recordKey = 0;
    int move = 0;
    int weight = 0;

    // Bisection over whole records; a repeated probe position means the key is absent.
    std::int64_t low = 0;
    std::int64_t high = fileLen / RECORD_SIZE;
    std::int64_t lastPosition = -1;
    std::int64_t found = -1;
    for (;;) {
        const std::int64_t mid = (low + high) / 2;
        const std::int64_t position = mid * RECORD_SIZE;
        // With four records and a key between records 1 and 2, the probes are 2, 1 and 1 again,
        // which ends the search.
        if (position == lastPosition) break;
        const ReadResult result = readRecord(mid, recordKey, move, weight);
        if (result == ReadResult::ERROR) return false;
        if (result == ReadResult::END) break;
        if (recordKey == key) {
            found = mid;
            break;
        }
        if (key < recordKey) high = mid;
        else low = mid;
        lastPosition = position;
    }
    if (found < 0) return true;

    // Gather the neighbours with the same key: backwards first, then forwards.
    candidates.push_back({move, weight});
    // If records 4 to 7 match and the bisection hit 5, the order is 5, 4, 6, 7. The backward pass
    // stops below index 0, the forward pass at END.
    for (const int step : {-1, 1}) {
        for (std::int64_t i = found + step; i >= 0; i += step) {
            const ReadResult result = readRecord(i, recordKey, move, weight);
            if (result == ReadResult::ERROR) {
                candidates.clear();
                return false;
            }
            if (result == ReadResult::END || recordKey != key) break;
            candidates.push_back({move, weight});
        }
    }
    return true;
}

int Book::selectMove(const std::vector<Candidate>& candidates, double r) {
    if (candidates.empty()) return -1;
    std::uint32_t total = 0;
    for (const Candidate& c : candidates) total += static_cast<std::uint32_t>(c.weight);
    // With no weight at all the proportional choice means nothing: take the first book move.
    if (total == 0) return candidates.front().move;
    double cumulative = 0.0;
    // Weights 3 and 1 give cumulative shares 0.75 and 1.0: a draw of 0.5 takes the first move,
    // 0.75 the second.
    for (const Candidate& c : candidates) {
        cumulative += static_cast<double>(c.weight) / static_cast<double>(total);
        if (cumulative > r) return c.move;
    }
    // Rounding can leave the sum at or below r.
    return candidates.back().move;
}

double Book::drawForSeed(std::uint64_t seed) {
    // One splitmix64 step: seeds a millisecond apart give unrelated draws.
    const std::uint64_t bits = splitmix64(seed);
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53
    // and never 1.
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

double Book::drawFromClock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return drawForSeed(static_cast<std::uint64_t>(millis));
}

int Book::getMoveFromKey(std::uint64_t key, double r) {
    std::vector<Candidate> candidates;
    // A read error and an absent key both end as -1.
    if (!getCandidates(key, candidates)) return -1;
    return selectMove(candidates, r);
}

int Book::getMoveFromKey(std::uint64_t key) { return getMoveFromKey(key, drawFromClock()); }

// Keeps the candidate list, which getMoveFromKey discards, to report the weights. Without a book
// move, the default Choice is returned: empty text and zeros.
Book::Choice Book::getChoiceFromBoard(const Board& board) {
    Choice choice;
    const std::uint64_t key = static_cast<std::uint64_t>(Zobrist::getPolyglotZobristKey(board));
    std::vector<Candidate> candidates;
    if (!getCandidates(key, candidates)) return choice;
    const int move = selectMove(candidates, drawFromClock());
    if (move == -1) return choice;
    for (const Candidate& c : candidates) {
        choice.total += c.weight;
        // When several records carry the chosen move, the first nonzero weight is kept.
        if (c.move == move && choice.weight == 0) choice.weight = c.weight;
    }
    choice.text = convertPolyglotMoveToString(move, board);
    return choice;
}

std::string Book::getMoveFromBoard(const Board& board) {
    const std::uint64_t key = static_cast<std::uint64_t>(Zobrist::getPolyglotZobristKey(board));
    const int move = getMoveFromKey(key);
    if (move == -1) return "";
    return convertPolyglotMoveToString(move, board);
}

// From the lowest bit, three bits each hold target file, target rank, source file, source rank and
// promotion piece. For example, 796 = 512 + 256 + 24 + 4 is e2e4.
std::string Book::convertPolyglotMoveToString(int move, const Board& board) {
    std::string text;
    text += static_cast<char>('a' + ((move >> 6) & 7));
    text += static_cast<char>('1' + ((move >> 9) & 7));
    text += static_cast<char>('a' + (move & 7));
    text += static_cast<char>('1' + ((move >> 3) & 7));
    switch ((move >> 12) & 7) {
        case 1: text += 'n'; break;
        case 2: text += 'b'; break;
        case 3: text += 'r'; break;
        case 4: text += 'q'; break;
        default: break;
    }
    // The book writes castling as the king taking its own rook's square.
    if (board.boardArray[E1] == Definitions::W_KING) {
        if (text == "e1h1") return "e1g1";
        if (text == "e1a1") return "e1c1";
    }
    if (board.boardArray[E8] == Definitions::B_KING) {
        if (text == "e8h8") return "e8g8";
        if (text == "e8a8") return "e8c8";
    }
    return text;
}
