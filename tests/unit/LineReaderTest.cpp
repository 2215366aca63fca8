#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "main/DebugLog.h"
#include "main/LineReader.h"

#include <filesystem>
#include <fstream>

namespace {

// A pipe whose read end feeds the reader under test.
class Pipe {
public:
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        closeWriteEnd();
        close(fds[0]);
    }
    int readEnd() const { return fds[0]; }
    void write(const std::string& text) { ASSERT_EQ(::write(fds[1], text.data(), text.size()), (ssize_t)text.size()); }
    void closeWriteEnd() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }

private:
    int fds[2] = {-1, -1};
};

std::vector<std::string> readAll(LineReader& reader) {
    std::vector<std::string> out;
    std::string line;
    while (reader.readLine(line)) out.push_back(line);
    return out;
}

TEST(LineReaderTest, LineEndings) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb\n", {"a", "", "b"}},
        {"last line without end", {"last line without end"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        Pipe pipe;
        pipe.write(c.input);
        pipe.closeWriteEnd();
        LineReader reader(pipe.readEnd());
        EXPECT_EQ(readAll(reader), c.lines);
        std::string line = "x";
        EXPECT_FALSE(reader.readLine(line));
        EXPECT_TRUE(reader.atEof());
    }
}

TEST(LineReaderTest, LongLinesCrossTheBuffer) {
    Pipe pipe;
    LineReader reader(pipe.readEnd());
    const std::string longLine(100000, 'x');
    std::string all = longLine + "\n" + "short\n";
    // Written by another thread: the text is larger than the pipe holds.
    std::thread writer([&] {
        pipe.write(all);
        pipe.closeWriteEnd();
    });
    std::string line;
    const bool first = reader.readLine(line);
    writer.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(line, longLine);
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "short");
    EXPECT_FALSE(reader.readLine(line));
}

TEST(LineReaderTest, LineWaitingSeesPipeAndBuffer) {
    Pipe pipe;
    LineReader reader(pipe.readEnd());
    EXPECT_FALSE(reader.lineWaiting());
    pipe.write("go\nstop\n");
    EXPECT_TRUE(reader.lineWaiting());
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "go");
    // "stop" already sits in the reader's buffer, where poll() cannot see it.
    EXPECT_TRUE(reader.lineWaiting());
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "stop");
    EXPECT_FALSE(reader.lineWaiting());
}

TEST(LineReaderTest, LfOfCrLfIsNoWaitingLine) {
    Pipe pipe;
    LineReader reader(pipe.readEnd());
    pipe.write("isready\r");
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "isready");
    pipe.write("\n");
    EXPECT_FALSE(reader.lineWaiting());
    pipe.write("stop\r\n");
    EXPECT_TRUE(reader.lineWaiting());
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "stop");
}

// The reader counts the lines it returns and hands each, as read, to the log it echoes to.
TEST(LineReaderTest, CountsAndEchoesTheLinesRead) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("varnolt-echo-" + std::to_string(getpid()) + ".log")).string();
    std::filesystem::remove(path);
    Pipe pipe;
    LineReader reader(pipe.readEnd());
    DebugLog log;
    pipe.write("uci\r\n isready \n\nlast");
    pipe.closeWriteEnd();
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(reader.linesRead(), 1);
    ASSERT_TRUE(log.open(path));
    reader.echoTo(&log);
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{" isready ", "", "last"}));
    EXPECT_EQ(reader.linesRead(), 4);
    log.close();
    std::ifstream in(path);
    std::vector<std::string> logged;
    for (std::string l; std::getline(in, l);) logged.push_back(l);
    EXPECT_EQ(logged, (std::vector<std::string>{">>  isready ", ">> ", ">> last"}));
    std::filesystem::remove(path);
}

TEST(LineReaderTest, EndOfInputCountsAsWaiting) {
    Pipe pipe;
    LineReader reader(pipe.readEnd());
    pipe.closeWriteEnd();
    EXPECT_TRUE(reader.lineWaiting());
    std::string line;
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_TRUE(reader.lineWaiting());
}

}  // namespace
