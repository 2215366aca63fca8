// Fuzz target: loading Syzygy tables from damaged copies never crashes the engine, and probing
// the positions of their material afterwards does not either. The input damages one of a few
// small tables: its first byte picks the file, the next two a length to cut it to (0: keep it
// whole), and every following three bytes write one byte (two bytes of offset, one of value).
// The tables are the test tables beside the clone, or the folder VARNOLT_SYZYGY_PATH names.
// Each input gets tables of its own: a probe that faulted (damage the structure check does not
// look at, in the blocks) switches its tables off for good, and the inputs after it must still
// load and probe.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/Board.h"
#include "engine/SearchTypes.h"
#include "engine/Tablebases.h"

namespace {

namespace fs = std::filesystem;

const char* const FILES[] = {"KQvK.rtbw", "KQvK.rtbz", "KRvK.rtbw", "KRvK.rtbz", "KPvK.rtbw", "KPvK.rtbz",
                             "KBNvK.rtbw", "KBNvK.rtbz"};
const char* const FENS[] = {"k7/8/8/8/8/8/8/4KQ2 w - - 0 1", "8/8/8/4k3/8/8/8/R3K3 b - - 0 1",
                            "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "7k/8/8/8/8/8/8/KBN5 w - - 0 1",
                            "8/8/4k3/8/8/2K5/2P5/8 b - - 0 1"};

std::vector<char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path source = [] {
        const char* env = std::getenv("VARNOLT_SYZYGY_PATH");
        return env != nullptr && *env != '\0' ? fs::path(env)
                                              : fs::path(VARNOLT_SOURCE_DIR) / ".." / "shared" / "data" / "syzygy";
    }();
    static const fs::path folder = fs::temp_directory_path() / ("varnolt-fuzz-syzygy-" + std::to_string(getpid()));
    static const bool present = [] {
        if (fs::exists(source / FILES[0])) return true;
        // Where the tables are required (CI has them), a run that tests nothing is a failure.
        const char* required = std::getenv("VARNOLT_REQUIRE_SYZYGY");
        if (required != nullptr && *required != '\0' && std::string(required) != "0") {
            std::fprintf(stderr, "no Syzygy test tables at %s (VARNOLT_REQUIRE_SYZYGY is set)\n", source.string().c_str());
            std::abort();
        }
        return false;
    }();
    if (size < 3 || !present) return 0;

    fs::create_directories(folder);
    const std::size_t damaged = data[0] % std::size(FILES);
    for (std::size_t i = 0; i < std::size(FILES); ++i) {
        std::vector<char> bytes = readFile(source / FILES[i]);
        if (i == damaged && !bytes.empty()) {
            const std::size_t cut = static_cast<std::size_t>(data[1]) << 8 | data[2];
            for (std::size_t at = 3; at + 3 <= size; at += 3) {
                const std::size_t offset = (static_cast<std::size_t>(data[at]) << 8 | data[at + 1]) % bytes.size();
                bytes[offset] = static_cast<char>(data[at + 2]);
            }
            if (cut != 0 && cut < bytes.size()) bytes.resize(cut);
        }
        std::ofstream(folder / FILES[i], std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    Tablebases tables;
    tables.load(folder.string());
    Board board;
    for (const char* fen : FENS) {
        board.inputFen(fen);
        tables.probeWdl(board);
        Limits limits;
        tables.restrictRoot(board, limits);
        tables.describe(board);
    }
    return 0;
}
