// Fuzz target: lines of the console loop, one after another on a fresh board and test-set path.
// Whatever the lines, the board stays a sound position and nothing crashes.
//
// To keep each input to milliseconds, the expensive commands are capped: "quit" and "uci" are
// skipped (they end or leave the loop), "perft" without a depth (the built-in suite) is skipped,
// perft and divide depths above 2 become 2, search depths above 2 become 2 and search times above
// 1 ms become 1, speed-test depths above 0 become 0 (refused). The test-set path may only name a relative
// path inside the working directory or the file this target writes: a copy of the input itself,
// so "evalmirror s" reads fuzzed lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "board/Board.h"
#include "def/Text.h"
#include "engine/Engine.h"
#include "main/ConsoleHost.h"
#include "main/Settings.h"
#include "main/Uci.h"

namespace {

// The value word `index` of the line, lowered to `cap` when it is a number above it.
std::string capWord(const std::string& line, std::size_t index, int cap) {
    std::vector<std::string> words = Text::split(line);
    if (index >= words.size()) return line;
    const std::optional<int> value = Text::parseInt(words[index]);
    if (!value || *value <= cap) return line;
    words[index] = std::to_string(cap);
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : " ") + words[i];
    return text;
}

// The text after a fixed prefix, lowered to `cap` when it is a number above it.
std::string capTail(const std::string& line, std::size_t prefix, int cap) {
    const std::optional<int> value = Text::parseInt(line.substr(prefix));
    if (!value || *value <= cap) return line;
    return line.substr(0, prefix) + std::to_string(cap);
}

// The line as it may run here, or "" to skip it.
std::string cheapLine(const std::string& line, const std::string& inputCopy) {
    if (line == "quit" || line == "uci") return "";
    if (Text::startsWith(line, "perft")) return Text::split(line).size() <= 1 ? "" : capWord(line, 1, 2);
    if (Text::startsWith(line, "divide ")) return capTail(line, 7, 2);
    if (Text::startsWith(line, "search")) {
        const std::vector<std::string> words = Text::split(line);
        const bool timed = words.size() > 2 && words[2] == "t";
        return capWord(line, 1, timed ? 1 : 2);
    }
    // A speed test searches every position of its suite for seconds, even at depth 1: only the
    // reading of its depth word is fuzzed.
    if (Text::startsWith(line, "speedteste ")) return capTail(line, 11, 0);
    if (Text::startsWith(line, "speedtest ")) return capTail(line, 10, 0);
    if (Text::startsWith(line, "testset")) {
        const std::vector<std::string> words = Text::split(line);
        // Devices and the like would be read without end.
        if (words.size() > 1 && (words[1].empty() || words[1][0] == '/' || words[1].find("..") != std::string::npos))
            return "testset " + inputCopy;
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string inputCopy = "/tmp/varnolt-fuzz-testset-" + std::to_string(getpid()) + ".txt";
    if (std::FILE* out = std::fopen(inputCopy.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    static Board board;
    static ConsoleHost host(Uci::reader);
    static Engine engine(Settings::getInstance().getTables(), host);
    board.setupStart();
    std::string testsetPath;
    for (const std::string& raw : fuzz::lines(data, size)) {
        const std::string line = cheapLine(raw, inputCopy);
        if (line.empty() && !raw.empty()) continue;
        const int history = board.historyIndex;
        Uci::handleConsoleLine(engine, board, testsetPath, line);
        if (!board.consistencyFault().empty()) __builtin_trap();
        // "move" plays on, and a new position starts a new history; every other command leaves
        // the history as it found it.
        const bool moves = line == "move" || Text::startsWith(line, "move ");
        if (moves ? board.historyIndex < history : board.historyIndex != history && board.historyIndex != 0)
            __builtin_trap();
    }
    return 0;
}
