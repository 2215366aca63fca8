// Fuzz target: lines of UCI mode, fed to a fresh UCI state one after another. Whatever the lines,
// the engine's board stays a sound position within its history, and nothing crashes.
//
// To keep each input to milliseconds, "quit" is skipped (it ends the program), "ponder" and
// "infinite" are taken out of "go" lines (they hold the answer until a "stop" that standard input,
// /dev/null here, never brings), a "go" whose search would be longer than two plies or one
// millisecond becomes "go depth 1", and table sizes the setoption line accepts (the option's name
// in any case, as UCI mode reads it) become 1 MB: sizes out of range are kept, so that their
// refusal is fuzzed as well. "go perft" counts two plies at most, and Debug Log File is set to no
// file (a fuzzed path would write anywhere). Each line is first read as UCI mode reads it, with its
// runs of spaces and tabs as one separator, so that " quit" is skipped as "quit" is.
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
    const std::vector<std::string> words = Text::split(line);
    if (words.size() >= 2 && words[0] == "go" && words[1] == "perft") {
        const std::optional<int> depth = words.size() >= 3 ? Text::parseInt(words[2]) : std::nullopt;
        return depth && *depth > MAX_DEPTH ? "go perft " + std::to_string(MAX_DEPTH) : line;
    }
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

std::string cheapSetOption(const std::string& line) {
    std::string name;
    std::string value;
    std::size_t valueWords = 0;
    if (!UciMode::parseSetOption(line, name, value, valueWords)) return line;
    if (Text::sameName(name, "Debug Log File")) return "setoption name Debug Log File value <empty>";
    int most = 0;
    if (Text::sameName(name, "Hash")) most = Settings::TT_MAX;
    else if (Text::sameName(name, "EvalHash")) most = Settings::EVAL_MAX;
    else if (Text::sameName(name, "PawnHash")) most = Settings::PAWN_MAX;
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
        std::string line = Text::singleSpaced(raw);
        if (line == "quit") continue;
        if (Text::startsWith(line, "go")) line = cheapGo(line, *mode);
        else if (Text::startsWith(line, "setoption")) line = cheapSetOption(line);
        mode->handleLine(line);
        if (!mode->board.consistencyFault().empty()) __builtin_trap();
        if (mode->board.historyIndex >= UciMode::GAME_PLY_LIMIT) __builtin_trap();
    }
    return 0;
}
