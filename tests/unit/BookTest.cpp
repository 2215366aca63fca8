#include "main/Book.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "def/Definitions.h"
#include "transtable/Zobrist.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* SYSTEM_BOOK = "/usr/share/games/gnuchess/book.bin";
constexpr std::uint64_t START_KEY = 0x463b96181691fc9cull;     // published key of the start position
constexpr std::uint64_t E4_D5_KEY = 0x0756b94461c50fb0ull;     // published key after e2e4 d7d5
constexpr std::uint64_t AFTER_E4_F5_KEY = 0x22a48b5a8e47ff78ull;  // after e2e4 d7d5 e4e5 f7f5

struct Record {
    std::uint64_t key;
    int move;
    int weight;
};

// A polyglot move field: from and to as file 0..7 and rank 0..7, promotion piece 0..4.
int bookMove(int fromFile, int fromRank, int toFile, int toRank, int promotion = 0) {
    return promotion << 12 | fromRank << 9 | fromFile << 6 | toRank << 3 | toFile;
}

void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A scratch directory for book files, removed afterwards.
class BookFiles : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        char name[] = "/tmp/varnolt-book-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string write(const std::string& name, const std::vector<Record>& records, const std::string& tail = "") {
        std::string bytes;
        for (const Record& r : records) {
            putBigEndian(bytes, r.key, 8);
            putBigEndian(bytes, static_cast<std::uint64_t>(r.move), 2);
            putBigEndian(bytes, static_cast<std::uint64_t>(r.weight), 2);
            putBigEndian(bytes, 0xDEADBEEF, 4);  // learning value, ignored
        }
        bytes += tail;
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

std::vector<int> movesOf(const std::vector<Book::Candidate>& candidates) {
    std::vector<int> moves;
    for (const Book::Candidate& c : candidates) moves.push_back(c.move);
    return moves;
}

// How often each move is chosen over n evenly spaced draws in [0, 1).
std::map<int, int> countChoices(const std::vector<Book::Candidate>& candidates, int n) {
    std::map<int, int> counts;
    for (int i = 0; i < n; ++i) ++counts[Book::selectMove(candidates, (i + 0.5) / n)];
    return counts;
}

TEST_F(BookFiles, MissingFileIsNoBook) { EXPECT_EQ(Book::openFile((dir / "absent.bin").string()), nullptr); }

// A folder opens for reading on some systems, with a length that means nothing: it is no book.
TEST_F(BookFiles, FolderIsNoBook) {
    std::filesystem::create_directory(dir / "folder.bin");
    EXPECT_EQ(Book::openFile((dir / "folder.bin").string()), nullptr);
}

TEST_F(BookFiles, EmptyFileHasNoMoves) {
    auto book = Book::openFile(write("empty.bin", {}));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->getFileLen(), 0);
    const std::uint64_t keys[] = {0, 1, START_KEY, ~0ull};
    for (std::uint64_t k : keys) {
        EXPECT_EQ(book->getMoveFromKey(k), -1);
        EXPECT_EQ(book->getMoveFromKey(k, 0.5), -1);
    }
}

TEST_F(BookFiles, OneRecordBook) {
    const int e2e4 = 796;
    auto book = Book::openFile(write("one.bin", {{START_KEY, e2e4, 1}}));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->getFileLen(), 16);
    const double draws[] = {0.0, 0.3, 0.999999};
    for (double r : draws) EXPECT_EQ(book->getMoveFromKey(START_KEY, r), e2e4);
    EXPECT_EQ(book->getMoveFromKey(START_KEY), e2e4);
    EXPECT_EQ(book->getMoveFromKey(START_KEY - 1), -1);
    EXPECT_EQ(book->getMoveFromKey(START_KEY + 1), -1);
    EXPECT_EQ(book->getMoveFromKey(0), -1);
    EXPECT_EQ(book->getMoveFromKey(~0ull), -1);
}

TEST_F(BookFiles, KeysAtBothEndsAndInTheMiddleFindAllTheirRecords) {
    // The move field carries the record's index, so the order of discovery can be checked.
    const std::uint64_t low = 5, mid = 0x8000000000000000ull, high = 0xFFFFFFFFFFFFFFF0ull;
    std::vector<Record> records;
    auto add = [&](std::uint64_t key, int count) {
        for (int i = 0; i < count; ++i) records.push_back({key, static_cast<int>(records.size()), 1});
    };
    add(low, 3);
    add(100, 1);
    add(0x7FFFFFFFFFFFFFFFull, 2);
    add(mid, 4);  // above the largest signed key: compared unsigned
    add(0x9000000000000000ull, 1);
    add(high, 3);
    auto book = Book::openFile(write("ends.bin", records));
    ASSERT_NE(book, nullptr);

    struct Case {
        std::uint64_t key;
        int first, last;  // record indexes of the key's run
    };
    const Case cases[] = {{low, 0, 2}, {100, 3, 3}, {0x7FFFFFFFFFFFFFFFull, 4, 5}, {mid, 6, 9},
                          {0x9000000000000000ull, 10, 10}, {high, 11, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<Book::Candidate> found;
        ASSERT_TRUE(book->getCandidates(c.key, found));
        const std::vector<int> moves = movesOf(found);
        ASSERT_EQ(moves.size(), static_cast<std::size_t>(c.last - c.first + 1));
        // The hit first, then the earlier records nearest first, then the later ones nearest first.
        const int f = moves[0];
        ASSERT_GE(f, c.first);
        ASSERT_LE(f, c.last);
        std::vector<int> expected{f};
        for (int i = f - 1; i >= c.first; --i) expected.push_back(i);
        for (int i = f + 1; i <= c.last; ++i) expected.push_back(i);
        EXPECT_EQ(moves, expected);
    }
    const std::uint64_t absent[] = {0, 4, 6, 99, 101, 0x8000000000000001ull, 0xFFFFFFFFFFFFFFEFull, ~0ull};
    for (std::uint64_t k : absent) {
        SCOPED_TRACE(k);
        std::vector<Book::Candidate> found;
        EXPECT_TRUE(book->getCandidates(k, found));
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(book->getMoveFromKey(k, 0.5), -1);
    }
}

TEST_F(BookFiles, WeightsThreeAndOneChooseThreeTimesInFour) {
    const int heavy = bookMove(4, 1, 4, 3), light = bookMove(3, 1, 3, 3);
    auto book = Book::openFile(write("weights.bin", {{1, 7, 1}, {START_KEY, heavy, 3}, {START_KEY, light, 1}}));
    ASSERT_NE(book, nullptr);
    std::vector<Book::Candidate> found;
    ASSERT_TRUE(book->getCandidates(START_KEY, found));
    ASSERT_EQ(found.size(), 2u);
    const std::map<int, int> counts = countChoices(found, 4000);
    EXPECT_EQ(counts.at(heavy), 3000);
    EXPECT_EQ(counts.at(light), 1000);
    EXPECT_EQ(book->getMoveFromKey(START_KEY, 0.0), found[0].move);
    EXPECT_EQ(book->getMoveFromKey(START_KEY, 0.9999999), found[1].move);
}

TEST_F(BookFiles, LargeWeightsCountAsPositive) {
    const int a = bookMove(4, 1, 4, 3), b = bookMove(3, 1, 3, 3), c = bookMove(6, 0, 5, 2);
    struct Case {
        int wa, wb;
        int expectA, expectB;  // choices out of 6000
    };
    const Case cases[] = {{40000, 20000, 4000, 2000}, {65535, 65535, 3000, 3000}, {32768, 0, 6000, 0},
                          {1, 65535, 0, 6000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.wa) + " " + std::to_string(k.wb));
        auto book = Book::openFile(write("large.bin", {{START_KEY, a, k.wa}, {START_KEY, b, k.wb}}));
        ASSERT_NE(book, nullptr);
        std::vector<Book::Candidate> found;
        ASSERT_TRUE(book->getCandidates(START_KEY, found));
        ASSERT_EQ(found.size(), 2u);
        const int weightA = found[0].move == a ? found[0].weight : found[1].weight;
        EXPECT_EQ(weightA, k.wa);
        std::map<int, int> counts = countChoices(found, 6000);
        EXPECT_NEAR(counts[a], k.expectA, 1);
        EXPECT_NEAR(counts[b], k.expectB, 1);
    }
    // Three weights summing past 16 bits.
    auto book = Book::openFile(write("three.bin", {{9, a, 65535}, {9, b, 65535}, {9, c, 65535}}));
    std::vector<Book::Candidate> found;
    ASSERT_TRUE(book->getCandidates(9, found));
    std::map<int, int> counts = countChoices(found, 9000);
    for (int m : {a, b, c}) EXPECT_NEAR(counts[m], 3000, 1);
}

TEST(BookTest, AllWeightsZeroGiveTheFirstCandidate) {
    const std::vector<Book::Candidate> zero = {{11, 0}, {22, 0}, {33, 0}};
    const double draws[] = {0.0, 0.5, 0.99};
    for (double r : draws) EXPECT_EQ(Book::selectMove(zero, r), 11);
    EXPECT_EQ(Book::selectMove({}, 0.5), -1);
}

TEST(BookTest, ZeroWeightBesideOthersIsNeverChosen) {
    const std::vector<Book::Candidate> mixed = {{11, 0}, {22, 5}, {33, 0}, {44, 5}};
    const std::map<int, int> counts = countChoices(mixed, 1000);
    EXPECT_EQ(counts.count(11), 0u);
    EXPECT_EQ(counts.count(33), 0u);
    EXPECT_EQ(counts.at(22), 500);
    EXPECT_EQ(counts.at(44), 500);
}

TEST(BookTest, ClockDrawsAreInRangeAndSpreadForNearbySeeds) {
    // Seeds a millisecond apart must not give neighbouring draws.
    constexpr int SEEDS = 10000;
    int buckets[10] = {};
    int previousBucket = -1, sameAsPrevious = 0;
    const std::uint64_t base = 1766000000000ull;
    for (int i = 0; i < SEEDS; ++i) {
        const double r = Book::drawForSeed(base + i);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        const int bucket = static_cast<int>(r * 10);
        ++buckets[bucket];
        if (bucket == previousBucket) ++sameAsPrevious;
        previousBucket = bucket;
    }
    for (int count : buckets) {
        EXPECT_GT(count, SEEDS / 10 * 8 / 10);
        EXPECT_LT(count, SEEDS / 10 * 12 / 10);
    }
    EXPECT_LT(sameAsPrevious, SEEDS / 10 * 13 / 10);
    const double now = Book::drawFromClock();
    EXPECT_GE(now, 0.0);
    EXPECT_LT(now, 1.0);
}

TEST_F(BookFiles, TrailingPartialRecordIsIgnored) {
    const int e2e4 = 796;
    const std::vector<Record> records = {{10, 1, 1}, {20, 2, 1}, {30, e2e4, 1}};
    // The tail repeats the start of the last key, as if a record had been cut off.
    std::string tail;
    putBigEndian(tail, 30, 8);
    tail += "\x01";
    auto book = Book::openFile(write("cut.bin", records, tail));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->getFileLen(), 57);
    std::vector<Book::Candidate> found;
    ASSERT_TRUE(book->getCandidates(30, found));
    EXPECT_EQ(movesOf(found), std::vector<int>{e2e4});
    EXPECT_EQ(book->getMoveFromKey(10, 0.5), 1);
    EXPECT_EQ(book->getMoveFromKey(40, 0.5), -1);
    EXPECT_EQ(book->getMoveFromKey(~0ull, 0.5), -1);

    // Shorter than one record: no records at all.
    auto stub = Book::openFile(write("short.bin", {}, std::string(10, '\xff')));
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->getMoveFromKey(~0ull, 0.5), -1);
    EXPECT_EQ(stub->getMoveFromKey(0, 0.5), -1);
}

TEST_F(BookFiles, UnreadableFileGivesNoMoveAndNoCrash) {
    // A directory opens on some systems but every read fails.
    auto book = Book::openFile(dir.string());
    if (book != nullptr) {
        EXPECT_EQ(book->getMoveFromKey(START_KEY, 0.5), -1);
        EXPECT_EQ(book->getMoveFromKey(0, 0.5), -1);
    }
}

// A board holding only the pieces given, on an otherwise empty board array.
Board boardWith(std::initializer_list<std::pair<int, int>> pieces) {
    Board board;
    board.boardArray.fill(Definitions::EMPTY_SQUARE);
    for (const auto& [square, piece] : pieces) board.boardArray[square] = piece;
    return board;
}

TEST(BookTest, MoveTexts) {
    constexpr int E1 = 4, E8 = 116;
    const Board kings = boardWith({{E1, Definitions::W_KING}, {E8, Definitions::B_KING}});
    const Board rooks = boardWith({{E1, Definitions::W_ROOK}, {E8, Definitions::B_ROOK}});
    const Board swapped = boardWith({{E1, Definitions::B_KING}, {E8, Definitions::W_KING}});
    struct Case {
        int move;
        const Board* board;
        const char* text;
    };
    const Case cases[] = {
        {796, &kings, "e2e4"},
        {bookMove(4, 0, 7, 0), &kings, "e1g1"},
        {bookMove(4, 0, 0, 0), &kings, "e1c1"},
        {bookMove(4, 7, 7, 7), &kings, "e8g8"},
        {bookMove(4, 7, 0, 7), &kings, "e8c8"},
        {bookMove(4, 0, 7, 0), &rooks, "e1h1"},
        {bookMove(4, 0, 0, 0), &rooks, "e1a1"},
        {bookMove(4, 7, 7, 7), &rooks, "e8h8"},
        {bookMove(4, 7, 0, 7), &rooks, "e8a8"},
        {bookMove(4, 0, 7, 0), &swapped, "e1h1"},  // the king of the wrong colour
        {bookMove(4, 7, 0, 7), &swapped, "e8a8"},
        {bookMove(4, 0, 6, 0), &kings, "e1g1"},  // already a king move
        {bookMove(4, 6, 4, 7, 4), &kings, "e7e8q"},
        {bookMove(1, 6, 0, 7, 3), &kings, "b7a8r"},
        {bookMove(7, 1, 7, 0, 2), &kings, "h2h1b"},
        {bookMove(0, 1, 0, 0, 1), &kings, "a2a1n"},
        {bookMove(0, 1, 0, 0, 5), &kings, "a2a1"},  // no such piece: nothing appended
        {bookMove(0, 1, 0, 0, 7) | 0x8000, &kings, "a2a1"},
        {bookMove(7, 7, 0, 0), &kings, "h8a1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Book::convertPolyglotMoveToString(c.move, *c.board), c.text);
    }
}

// The system book parsed by the test itself, key by key in file order.
std::map<std::uint64_t, std::vector<Book::Candidate>> readSystemBook() {
    std::map<std::uint64_t, std::vector<Book::Candidate>> entries;
    std::ifstream in(SYSTEM_BOOK, std::ios::binary);
    unsigned char r[16];
    while (in.read(reinterpret_cast<char*>(r), 16)) {
        std::uint64_t key = 0;
        for (int i = 0; i < 8; ++i) key = key << 8 | r[i];
        entries[key].push_back({r[8] << 8 | r[9], r[10] << 8 | r[11]});
    }
    return entries;
}

std::string plainText(int move) {
    std::string t;
    t += static_cast<char>('a' + ((move >> 6) & 7));
    t += static_cast<char>('1' + ((move >> 9) & 7));
    t += static_cast<char>('a' + (move & 7));
    t += static_cast<char>('1' + ((move >> 3) & 7));
    return t;
}

bool sameMoves(std::vector<Book::Candidate> a, std::vector<Book::Candidate> b) {
    auto less = [](const Book::Candidate& x, const Book::Candidate& y) {
        return x.move != y.move ? x.move < y.move : x.weight < y.weight;
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Book::Candidate& x, const Book::Candidate& y) {
                          return x.move == y.move && x.weight == y.weight;
                      });
}

class SystemBook : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (fs::exists(SYSTEM_BOOK)) entries = new std::map<std::uint64_t, std::vector<Book::Candidate>>(readSystemBook());
    }
    static void TearDownTestSuite() {
        delete entries;
        entries = nullptr;
    }
    void SetUp() override {
        if (entries == nullptr) GTEST_SKIP() << SYSTEM_BOOK << " is absent (Debian package gnuchess-book)";
        book = Book::openFile(SYSTEM_BOOK);
        ASSERT_NE(book, nullptr);
    }
    static std::map<std::uint64_t, std::vector<Book::Candidate>>* entries;
    std::unique_ptr<Book> book;
};
std::map<std::uint64_t, std::vector<Book::Candidate>>* SystemBook::entries = nullptr;

TEST_F(SystemBook, StartPositionHasExactlyTheBookMoves) {
    const std::vector<Book::Candidate>& expected = entries->at(START_KEY);
    EXPECT_EQ(expected.size(), 13u);
    std::vector<Book::Candidate> found;
    ASSERT_TRUE(book->getCandidates(START_KEY, found));
    EXPECT_TRUE(sameMoves(found, expected));
}

TEST_F(SystemBook, ChoicesFollowTheWeights) {
    const std::vector<Book::Candidate>& expected = entries->at(START_KEY);
    std::int64_t total = 0;
    for (const Book::Candidate& c : expected) total += c.weight;
    constexpr int DRAWS = 100000;
    std::vector<Book::Candidate> found;
    ASSERT_TRUE(book->getCandidates(START_KEY, found));
    std::map<int, int> counts = countChoices(found, DRAWS);
    // The whole lookup on the file agrees with the choice over the candidates it found.
    for (int i = 0; i < 500; ++i) {
        const double r = (i + 0.25) / 500;
        ASSERT_EQ(book->getMoveFromKey(START_KEY, r), Book::selectMove(found, r)) << r;
    }
    std::cout << "[ SHARES   ]";
    for (const Book::Candidate& c : expected) {
        const double share = static_cast<double>(c.weight) / static_cast<double>(total);
        EXPECT_NEAR(counts[c.move], share * DRAWS, 2.0) << plainText(c.move);
        std::cout << " " << plainText(c.move) << " " << counts[c.move] * 100.0 / DRAWS << "%";
    }
    std::cout << std::endl;
    int inBook = 0;
    for (const Book::Candidate& c : expected) inBook += counts[c.move];
    EXPECT_EQ(inBook, DRAWS);
    // e2e4 and d2d4 carry most of the weight.
    EXPECT_GT(counts[796] + counts[bookMove(3, 1, 3, 3)], DRAWS * 3 / 4);

    // Lookups with the clock's draw only ever give book moves.
    for (int i = 0; i < 200; ++i) {
        const int m = book->getMoveFromKey(START_KEY);
        ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [m](const Book::Candidate& c) { return c.move == m; }));
    }
}

TEST_F(SystemBook, EveryKeyOfTheBookIsFound) {
    // Each run of the file, whatever its place, is found whole: every 16th key, the first and the
    // last (all of them with VARNOLT_SLOW=1).
    const char* slow = std::getenv("VARNOLT_SLOW");
    const int stride = slow != nullptr && std::string(slow) == "1" ? 1 : 16;
    int checked = 0, index = 0;
    const int last = static_cast<int>(entries->size()) - 1;
    for (const auto& [key, expected] : *entries) {
        const int i = index++;
        if (i % stride != 0 && i != last) continue;
        std::vector<Book::Candidate> found;
        ASSERT_TRUE(book->getCandidates(key, found));
        ASSERT_TRUE(sameMoves(found, expected)) << std::hex << key;
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST_F(SystemBook, LaterPositionAndAbsentPosition) {
    const std::vector<Book::Candidate>& expected = entries->at(E4_D5_KEY);
    std::vector<Book::Candidate> found;
    ASSERT_TRUE(book->getCandidates(E4_D5_KEY, found));
    EXPECT_TRUE(sameMoves(found, expected));
    ASSERT_EQ(entries->count(AFTER_E4_F5_KEY), 0u);
    EXPECT_EQ(book->getMoveFromKey(AFTER_E4_F5_KEY), -1);
    found.clear();
    EXPECT_TRUE(book->getCandidates(AFTER_E4_F5_KEY, found));
    EXPECT_TRUE(found.empty());
}

// Plays the heaviest book move ply after ply on a real board, checking the board's lookups.
TEST_F(SystemBook, BoardLookupsFollowALineDeepIntoTheBook) {
    Board board;
    board.setupStart();
    ASSERT_EQ(static_cast<std::uint64_t>(Zobrist::getPolyglotZobristKey(board)), START_KEY);
    constexpr int PLIES = 12;
    std::string played;
    for (int ply = 0; ply < PLIES; ++ply) {
        const std::uint64_t key = static_cast<std::uint64_t>(Zobrist::getPolyglotZobristKey(board));
        SCOPED_TRACE("ply " + std::to_string(ply) + " " + board.getFen());
        auto it = entries->find(key);
        ASSERT_NE(it, entries->end()) << "the line left the book";
        const std::vector<Book::Candidate>& expected = it->second;
        std::vector<std::string> texts;
        for (const Book::Candidate& c : expected) texts.push_back(Book::convertPolyglotMoveToString(c.move, board));
        for (int i = 0; i < 20; ++i) {
            const std::string text = book->getMoveFromBoard(board);
            ASSERT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
        }
        // Heaviest move next; it must be a legal move of the board.
        const auto heaviest = std::max_element(expected.begin(), expected.end(),
                                               [](const Book::Candidate& a, const Book::Candidate& b) {
                                                   return a.weight < b.weight;
                                               });
        const std::string next = Book::convertPolyglotMoveToString(heaviest->move, board);
        Move moves[256];
        const int count = board.gen_allLegalMoves(moves, 0);
        int chosen = 0;
        for (int i = 0; i < count; ++i) {
            if (Move::inputNotation(moves[i].move) == next) chosen = moves[i].move;
        }
        ASSERT_NE(chosen, 0) << next << " is not a legal move";
        board.makeMove(chosen);
        played += " " + next;
    }
    board.inputFen("8/8/3k4/8/8/3K4/8/7R w - - 0 1");
    ASSERT_EQ(entries->count(static_cast<std::uint64_t>(Zobrist::getPolyglotZobristKey(board))), 0u);
    EXPECT_EQ(book->getMoveFromBoard(board), "");
    std::cout << "[ LINE     ]" << played << std::endl;
}

TEST_F(SystemBook, GetInstanceOpensPerformanceBinInTheWorkingDirectory) {
    char name[] = "/tmp/varnolt-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(name);
    Book* first = Book::getInstance();
    if (first != nullptr) {
        fs::current_path(previous);
        fs::remove_all(name);
        GTEST_SKIP() << "a book was already opened in this process";
    }
    fs::create_symlink(SYSTEM_BOOK, fs::path(name) / Book::FILE_NAME);
    Book* opened = Book::getInstance();  // the failed open above is tried again
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getFileLen(), static_cast<std::int64_t>(fs::file_size(SYSTEM_BOOK)));
    fs::remove(fs::path(name) / Book::FILE_NAME);
    EXPECT_EQ(Book::getInstance(), opened);  // kept open: the file is not needed again
    const int m = opened->getMoveFromKey(START_KEY);
    const std::vector<Book::Candidate>& expected = entries->at(START_KEY);
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [m](const Book::Candidate& c) { return c.move == m; }));
    fs::current_path(previous);
    fs::remove_all(name);
}

}  // namespace
