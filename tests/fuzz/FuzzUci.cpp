// Fuzz target: lines of UCI mode, fed to a fresh UCI state one after another. Whatever the lines,
// the engine's board stays a sound position within its history, and nothing crashes.
//
// To keep each input to milliseconds, "quit" is skipped (it ends the program), "ponder" and
// "infinite" are taken out of "go" lines (they hold the answer until a "stop" that standard input,
// /dev/null here, never brings), a "go" whose search would be longer than two plies or one
// millisecond becomes "go depth 1", and table sizes the setoption line accepts (the option's name
// in any case, as UCI mode reads it) become 1 MB: sizes out of range are kept, so that their
// refusal is fuzzed as well.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "board/Board.h"
#include "def/Text.h"
#include "engine/Engine.h"
#include "engine/TimeControl.h"
#include "main/Settings.h"
#include "main/UciMode.h"

namespace {

constexpr int MAX_DEPTH = 2;
constexpr int MAX_MILLIS = 1;

std::string cheapGo(const std::string& line, const UciMode& mode) {
    std::string text;
    for (const std::string& word : Text::split(line)) {
        if (!text.empty()) text += ' ';
        text += word == "ponder" || word == "infinite" ? "nodes" : word;
    }
    // What the search would be given.
    const UciMode::GoLimits limits = UciMode::parseGo(text);
    const bool white = mode.board.toMove == 1;
    const int budget = TimeControl::calculateTime(white ? limits.wtime : limits.btime, white ? limits.winc : limits.binc,
                                             limits.movetime);
    const int depth = limits.depth;
    const bool cheap = limits.nodes == 0 && limits.mate == 0 &&
                       (depth != 0 ? depth >= 1 && depth <= MAX_DEPTH : budget <= MAX_MILLIS);
    return cheap ? text : "go depth 1";
}

bool sameName(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && b[i] == '\0';
}

// The option's name and value as UCI mode reads them: from "name" to "value" and the rest, or in a
// line of five words the third and the fifth.
bool nameAndValue(const std::vector<std::string>& words, std::string& name, std::string& value) {
    if (words.size() >= 3 && words[1] == "name") {
        std::size_t i = 2;
        for (; i < words.size() && words[i] != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
        for (++i; i < words.size(); ++i) value += (value.empty() ? "" : " ") + words[i];
        return true;
    }
    if (words.size() != 5) return false;
    name = words[2];
    value = words[4];
    return true;
}

std::string cheapSetOption(const std::string& line) {
    std::string name;
    std::string value;
    if (!nameAndValue(Text::split(line), name, value)) return line;
    int most = 0;
    if (sameName(name, "Hash")) most = Settings::TT_MAX;
    else if (sameName(name, "EvalHash")) most = Settings::EVAL_MAX;
    else if (sameName(name, "PawnHash")) most = Settings::PAWN_MAX;
    else return line;
    const std::optional<int> size = Text::parseInt(value);
    if (!size || *size < 1 || *size > most) return line;
    return "setoption name " + name + " value 1";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto mode = std::make_unique<UciMode>();
    for (const std::string& raw : fuzz::lines(data, size)) {
        if (raw == "quit") continue;
        std::string line = raw;
        if (Text::startsWith(line, "go")) line = cheapGo(line, *mode);
        else if (Text::startsWith(line, "setoption")) line = cheapSetOption(line);
        mode->handleLine(line);
        if (!mode->board.consistencyFault().empty()) __builtin_trap();
        if (mode->board.historyIndex >= UciMode::GAME_PLY_LIMIT) __builtin_trap();
    }
    return 0;
}
