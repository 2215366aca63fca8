#include "main/Settings.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>

#include "main/Book.h"

namespace {

// Resident set of this process in kilobytes, from /proc.
long residentKilobytes() {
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
    EXPECT_EQ(s.getTranspositionTable().hashtable.size(), 2097152u);
    EXPECT_EQ(s.getEvalHash().HASHSIZE, 1048576);
    EXPECT_EQ(s.getEvalHash().hashtable.size(), 2097152u);
    EXPECT_EQ(s.getPawnHash().HASHSIZE, 699050);
    EXPECT_EQ(s.getPawnHash().hashtable.size(), 2097150u);
    EXPECT_EQ(s.getRepTable().HASHSIZE, 131072);
    EXPECT_EQ(Settings::getREP_SIZE(), 131072);
    EXPECT_EQ(&s, &Settings::getInstance());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

TEST_F(SettingsTest, TablesAreResident) {
    if (SANITIZED) GTEST_SKIP() << "resident memory means nothing under the address sanitizer";
    Settings::getInstance();
    const long kb = residentKilobytes();
    ASSERT_GT(kb, 0);
    std::cout << "[ RSS      ] " << kb << " kB in this process after Settings::getInstance()" << std::endl;
    // About 33 MB of tables, zero-filled and so really mapped.
    EXPECT_GE(kb, 32 * 1024);
}

// Reads one line of the child's output, waiting at most ten seconds for it.
bool readChildLine(int fd, std::string& pending, std::string& line) {
    for (;;) {
        const std::size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return true;
        }
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 10000) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST(SettingsProgramTest, IdleProgramStaysNearTheSizeOfItsTables) {
    if (SANITIZED) GTEST_SKIP() << "resident memory means nothing under the address sanitizer";
    if (access(VARNOLT_BINARY, X_OK) != 0) GTEST_SKIP() << VARNOLT_BINARY << " is not built";
    // A child that is gone must not take the test down with SIGPIPE.
    struct sigaction ignorePipe {};
    ignorePipe.sa_handler = SIG_IGN;
    struct sigaction previousPipe {};
    sigaction(SIGPIPE, &ignorePipe, &previousPipe);
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        // An empty working directory: no book is found, nothing else is read.
        if (chdir("/") != 0) _exit(126);
        execl(VARNOLT_BINARY, VARNOLT_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    const std::string ready = "isready\n";
    ASSERT_EQ(write(toChild[1], ready.data(), ready.size()), static_cast<ssize_t>(ready.size()));
    std::string pending, line;
    bool gotReady = false;
    while (readChildLine(fromChild[0], pending, line)) {
        if (line == "readyok") {
            gotReady = true;
            break;
        }
    }
    long kb = -1;
    if (gotReady) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string entry;
        while (std::getline(status, entry)) {
            if (entry.rfind("VmRSS:", 0) == 0) kb = std::stol(entry.substr(6));
        }
    }
    const std::string quit = "quit\n";
    if (write(toChild[1], quit.data(), quit.size()) < 0) {
        // The child is gone already; waitpid below collects it.
    }
    close(toChild[1]);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(50000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(fromChild[0]);
    sigaction(SIGPIPE, &previousPipe, nullptr);
    ASSERT_TRUE(gotReady) << "the program did not answer isready";
    ASSERT_GT(kb, 0);
    std::cout << "[ RSS      ] " << kb << " kB in the idle program" << std::endl;
    EXPECT_GE(kb, 32 * 1024);  // the default tables are allocated at start-up
    EXPECT_LE(kb, 48 * 1024);  // and little else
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
    // 512 MB: 33,554,432 entries, 67,108,864 words of 64 bits, allocated once here.
    Settings& s = Settings::getInstance();
    s.setTranspositionTableSize(512);
    EXPECT_EQ(s.getTranspositionTable().HASHSIZE, 33554432);
    EXPECT_EQ(s.getTranspositionTable().hashtable.size(), 67108864u);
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
    s.setTranspositionTableSize(16);
    EXPECT_FALSE(s.getTranspositionTable().entryExists(key));
    EXPECT_EQ(s.getEvalHash().probeEval(key), 66);
    s.setEvalTableSize(8);
    EXPECT_EQ(s.getEvalHash().probeEval(key), EvalTable::EVAL_MISS);
    EXPECT_TRUE(s.getPawnHash().probePawnEval(key).hit());
    s.setPawnTableSize(8);
    EXPECT_FALSE(s.getPawnHash().probePawnEval(key).hit());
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
    const char* ttMessage = "Hash must be between 1 and 65536 megabytes";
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
    const Case cases[] = {
        {"Hash 0", tt, ttSize, ttEntries, 0, ttMessage},
        {"Hash -1", tt, ttSize, ttEntries, -1, ttMessage},
        {"Hash 65537", tt, ttSize, ttEntries, 65537, ttMessage},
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
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(c.size(), sizeBefore);
        EXPECT_EQ(c.entries(), entriesBefore);
    }
    // The contents survive too.
    EXPECT_EQ(s.getTranspositionTable().getMove(key), 55);
    EXPECT_EQ(s.getEvalHash().probeEval(key), 66);
    EXPECT_TRUE(s.getPawnHash().probePawnEval(key).hit());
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
