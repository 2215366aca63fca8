#include "main/Settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "main/Book.h"

namespace {

// Resident set of this process in kilobytes, from /proc.
long residentKilobytes() {
    // For a line such as "VmRSS:   33792 kB", substr(6) drops the label, and stol skips the blanks
    // and stops at the unit, giving 33792. The result is -1 when no such line is found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Puts the singleton back to its start-up sizes after a test changed them.
class SettingsTest : public ::testing::Test {
protected:
    // Setting a size replaces the table even when the size is unchanged, so the comparisons avoid
    // needless large allocations. Entries recorded in a table that kept its default size therefore
    // stay there for later tests in the same process.
    void TearDown() override {
        Settings& s = Settings::getInstance();
        if (s.getTt_size() != 16) s.setTranspositionTableSize(16);
        if (s.getEval_size() != 8) s.setEvalTableSize(8);
        if (s.getPawn_size() != 8) s.setPawnTableSize(8);
    }
};

TEST_F(SettingsTest, StartUpSizes) {
    Settings& s = Settings::getInstance();
    EXPECT_EQ(s.getTt_size(), 16);
    EXPECT_EQ(s.getEval_size(), 8);
    EXPECT_EQ(s.getPawn_size(), 8);
    EXPECT_FALSE(s.getPonder());
    EXPECT_EQ(s.getTranspositionTable().HASHSIZE, 1048576);
    EXPECT_EQ(s.getTranspositionTable().hashtable.size(), 4194304u);
    EXPECT_EQ(s.getEvalHash().HASHSIZE, 1048576);
    EXPECT_EQ(s.getEvalHash().hashtable.size(), 2097152u);
    EXPECT_EQ(s.getPawnHash().HASHSIZE, 699050);
    EXPECT_EQ(s.getPawnHash().hashtable.size(), 2097150u);
    EXPECT_EQ(s.getRepTable().HASHSIZE, 131072);
    EXPECT_EQ(Settings::getREP_SIZE(), 131072);
    EXPECT_EQ(&s, &Settings::getInstance());
}

TEST_F(SettingsTest, TablesAreResidentAndTheProcessStaysSmall) {
    Settings::getInstance();
    const long kb = residentKilobytes();
    ASSERT_GT(kb, 0);
    std::cout << "[ RSS      ] " << kb << " kB after Settings::getInstance()" << std::endl;
    // About 33 MB of zeroed tables; the rest of the process is small.
    EXPECT_GE(kb, 32 * 1024);
    EXPECT_LE(kb, 48 * 1024);
}

TEST_F(SettingsTest, SizeSettersGiveTheEntryCounts) {
    Settings& s = Settings::getInstance();
    TranspositionTable& tt = s.getTranspositionTable();
    PawnTable& pawn = s.getPawnHash();
    EvalTable& eval = s.getEvalHash();
    s.setTranspositionTableSize(1);
    EXPECT_EQ(tt.HASHSIZE, 65536);
    EXPECT_EQ(s.getTt_size(), 1);
    s.setPawnTableSize(1);
    // 1048576 / 12 is 87381.33, rounded down. The 32 MB case below gives 33554432 / 12, rounded
    // down to 2796202.
    EXPECT_EQ(pawn.HASHSIZE, 87381);
    s.setEvalTableSize(32);
    EXPECT_EQ(eval.HASHSIZE, 4194304);
    EXPECT_EQ(eval.hashtable.size(), 8388608u);
    s.setPawnTableSize(32);
    EXPECT_EQ(pawn.HASHSIZE, 2796202);
    // References handed out earlier see the new tables.
    EXPECT_EQ(&tt, &s.getTranspositionTable());
}

TEST_F(SettingsTest, LargestTranspositionTable) {
    // 512 MB: 33,554,432 entries, 134,217,728 ints (2 GiB), allocated once here.
    Settings& s = Settings::getInstance();
    s.setTranspositionTableSize(512);
    EXPECT_EQ(s.getTranspositionTable().HASHSIZE, 33554432);
    EXPECT_EQ(s.getTranspositionTable().hashtable.size(), 134217728u);
    const std::int64_t key = 0x7FFFFFFFFFFFFFFFll;
    s.getTranspositionTable().record(key, 7, 2, -5, 99);
    EXPECT_EQ(s.getTranspositionTable().getMove(key), 99);
    EXPECT_EQ(s.getTt_size(), 512);
}

TEST_F(SettingsTest, SettingTheSameSizeEmptiesOnlyThatTable) {
    Settings& s = Settings::getInstance();
    const std::int64_t key = (std::int64_t{12} << 32) | 34;
    s.getTranspositionTable().record(key, 3, 0, 10, 55);
    s.getEvalHash().recordEval(key, 66);
    s.getPawnHash().recordPawnEval(key, -1, -1, 0);
    // The same size still gives an empty table. Each step checks the table just set and one not
    // yet set, so a setter that cleared its neighbours would be noticed.
    s.setTranspositionTableSize(16);
    EXPECT_FALSE(s.getTranspositionTable().entryExists(key));
    EXPECT_EQ(s.getEvalHash().probeEval(key), 66);
    s.setEvalTableSize(8);
    EXPECT_EQ(s.getEvalHash().probeEval(key), EvalTable::EVAL_MISS);
    EXPECT_NE(s.getPawnHash().probePawnEval(key), PawnTable::EVAL_MISS);
    s.setPawnTableSize(8);
    EXPECT_EQ(s.getPawnHash().probePawnEval(key), PawnTable::EVAL_MISS);
}

TEST_F(SettingsTest, SizesOutsideTheRangeAreRefusedAndTheOldTableStays) {
    struct Case {
        const char* name;
        std::function<void(int)> set;
        std::function<int()> size;
        std::function<int()> entries;
        int bad;
        const char* message;
    };
    Settings& s = Settings::getInstance();
    const std::int64_t key = (std::int64_t{21} << 32) | 43;
    s.getTranspositionTable().record(key, 3, 0, 10, 55);
    s.getEvalHash().recordEval(key, 66);
    s.getPawnHash().recordPawnEval(key, -1, -2, 5);
    const char* ttMessage = "Hash must be between 1 and 512 megabytes";
    const char* evalMessage = "EvalHash must be between 1 and 32 megabytes";
    const char* pawnMessage = "PawnHash must be between 1 and 32 megabytes";
    auto tt = [&](int n) { s.setTranspositionTableSize(n); };
    auto ev = [&](int n) { s.setEvalTableSize(n); };
    auto pw = [&](int n) { s.setPawnTableSize(n); };
    auto ttSize = [&] { return s.getTt_size(); };
    auto evSize = [&] { return s.getEval_size(); };
    auto pwSize = [&] { return s.getPawn_size(); };
    auto ttEntries = [&] { return s.getTranspositionTable().HASHSIZE; };
    auto evEntries = [&] { return s.getEvalHash().HASHSIZE; };
    auto pwEntries = [&] { return s.getPawnHash().HASHSIZE; };
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied.
    const Case cases[] = {
        {"Hash 0", tt, ttSize, ttEntries, 0, ttMessage},
        {"Hash -1", tt, ttSize, ttEntries, -1, ttMessage},
        {"Hash 513", tt, ttSize, ttEntries, 513, ttMessage},
        {"Hash 2147483647", tt, ttSize, ttEntries, 2147483647, ttMessage},
        {"Hash -2147483648", tt, ttSize, ttEntries, -2147483647 - 1, ttMessage},
        {"EvalHash 0", ev, evSize, evEntries, 0, evalMessage},
        {"EvalHash -1", ev, evSize, evEntries, -1, evalMessage},
        {"EvalHash 33", ev, evSize, evEntries, 33, evalMessage},
        {"PawnHash 0", pw, pwSize, pwEntries, 0, pawnMessage},
        {"PawnHash -1", pw, pwSize, pwEntries, -1, pawnMessage},
        {"PawnHash 33", pw, pwSize, pwEntries, 33, pawnMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int sizeBefore = c.size();
        const int entriesBefore = c.entries();
        try {
            c.set(c.bad);
            // Reached only if the setter accepts the bad size. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The size has to be checked before the old table is given up; a setter that stored it
        // first would fail here.
        EXPECT_EQ(c.size(), sizeBefore);
        EXPECT_EQ(c.entries(), entriesBefore);
    }
    // The contents survive too.
    EXPECT_EQ(s.getTranspositionTable().getMove(key), 55);
    EXPECT_EQ(s.getEvalHash().probeEval(key), 66);
    EXPECT_NE(s.getPawnHash().probePawnEval(key), PawnTable::EVAL_MISS);
    // The edges of the ranges are accepted.
    s.setEvalTableSize(1);
    EXPECT_EQ(s.getEvalHash().HASHSIZE, 131072);
    s.setPawnTableSize(32);
    EXPECT_EQ(s.getPawn_size(), 32);
}

TEST_F(SettingsTest, OwnBookFollowsTheBookFile) {
    Settings& s = Settings::getInstance();
    s.setUseOwnBook(true);
    Book* book = Book::getInstance();
    // Both outcomes are valid, so the test passes with or without the book file; what must hold is
    // that the switch agrees with the book's presence.
    if (book == nullptr) {
        // No "performance.bin" in the working directory: the switch cannot be turned on.
        EXPECT_EQ(s.getBook(), nullptr);
        EXPECT_FALSE(s.isUseOwnBook());
    } else {
        EXPECT_EQ(s.getBook(), book);
        EXPECT_TRUE(s.isUseOwnBook());
    }
    s.setUseOwnBook(false);
    EXPECT_EQ(s.getBook(), nullptr);
    EXPECT_FALSE(s.isUseOwnBook());
    s.setUseOwnBook(true);
    EXPECT_EQ(s.getBook(), book);
    EXPECT_EQ(s.isUseOwnBook(), book != nullptr);
}

TEST_F(SettingsTest, PonderSwitch) {
    Settings& s = Settings::getInstance();
    s.setPonder(true);
    EXPECT_TRUE(s.getPonder());
    s.setPonder(false);
    EXPECT_FALSE(s.getPonder());
}

}  // namespace
