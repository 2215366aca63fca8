// Writes why each skipped test was skipped to the file that VARNOLT_SKIP_LOG names, one line
// "Suite.Test: reason" a test; ctest prints the file after its run (see SkipReasons.cmake). Each
// test runs in a process of its own and several run at once, so every line is one appending write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class SkipReasonLog : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        const char* path = std::getenv("VARNOLT_SKIP_LOG");
        const testing::TestResult& result = *info.result();
        if (path == nullptr || *path == '\0' || !result.Skipped()) return;
        std::string reason;
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.skipped()) reason = part.message();
        }
        for (char& c : reason)
            if (c == '\n' || c == '\r') c = ' ';
        if (reason.empty()) reason = "no reason given";
        const std::string line = std::string(info.test_suite_name()) + "." + info.name() + ": " + reason + "\n";
        const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        if (write(fd, line.data(), line.size()) < 0) {
            // Nothing to be done: the reason only goes missing from the summary.
        }
        close(fd);
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SkipReasonLog);
    return true;
}();

}  // namespace
