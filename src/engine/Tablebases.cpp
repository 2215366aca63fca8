#include "engine/Tablebases.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "def/Definitions.h"
#include "engine/TableChecksum.h"
#include "engine/TableStructure.h"
#include "platform/FaultGuard.h"

#ifdef VARNOLT_FATHOM
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <tbprobe.h>
#endif


namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr char PATH_SEPARATOR = ';';
#else
constexpr char PATH_SEPARATOR = ':';
#endif
constexpr int MAX_PIECES = 7;
// The plies a root score subtracts at most: the longest distances of the seven-piece tables
// stay below it, so a tablebase win always scores from WIN_THRESHOLD on.
constexpr int MAX_SCORED_PLIES = 900;

// Piece letters of a table name in the order the names use, strongest first.
constexpr const char* NAME_PIECES = "KQRBNP";

// The pieces of a table name such as "KRPvKR": each side starts with its king and lists the rest
// strongest first; 0 when the name is not one.
int piecesOfName(const std::string& material) {
    const std::string::size_type v = material.find('v');
    if (v == std::string::npos || v == 0 || v + 1 >= material.size()) return 0;
    for (const std::string& side : {material.substr(0, v), material.substr(v + 1)}) {
        if (side.empty() || side[0] != 'K') return 0;
        int last = 0;
        for (std::size_t i = 1; i < side.size(); ++i) {
            const char* at = std::char_traits<char>::find(NAME_PIECES + 1, 5, side[i]);
            if (at == nullptr) return 0;
            const int kind = static_cast<int>(at - NAME_PIECES);
            if (kind < last) return 0;
            last = kind;
        }
    }
    return static_cast<int>(material.size()) - 1;
}

// The first four bytes of every WDL and DTZ file.
constexpr unsigned char WDL_MAGIC[4] = {0x71, 0xe8, 0x23, 0x5d};
constexpr unsigned char DTZ_MAGIC[4] = {0xd7, 0x66, 0x0c, 0xa5};

// Why a table file cannot be used, or "" when its size, magic number and structure are right.
std::string fileFault(const fs::path& file, const std::string& material, bool wdl) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) return "cannot be read";
    // The tables are whole 64-byte blocks and a 16-byte checksum.
    if (size < 80 || size % 64 != 16) return "truncated (" + std::to_string(size) + " bytes)";
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);  // four bytes read, not a buffer's worth
    in.open(file, std::ios::binary);
    unsigned char magic[4] = {};
    if (!in.read(reinterpret_cast<char*>(magic), 4)) return "cannot be read";
    const unsigned char* want = wdl ? WDL_MAGIC : DTZ_MAGIC;
    if (!std::equal(magic, magic + 4, want)) return "not a Syzygy table";
    const std::string damage = TableStructure::fault(file, material, wdl);
    return damage.empty() ? "" : "damaged (" + damage + ")";
}

// The table files of a folder (WDL and DTZ, named as a table of at most seven pieces), by name.
// `otherSpellings` is set when a name differs from a table's only in the case of its letters: on
// a system whose names ignore case, the library would open that file unchecked.
std::vector<fs::path> tableFiles(const fs::path& folder, bool& otherSpellings) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path& file = entry.path();
        const std::string extension = file.extension().string();
        const int pieces = piecesOfName(file.stem().string());
        if ((extension == ".rtbw" || extension == ".rtbz") && pieces > 0 && pieces <= MAX_PIECES) {
            files.push_back(file);
            continue;
        }
        std::string name = file.filename().string();
        for (char& c : name) c = static_cast<char>(c == 'V' ? 'v' : std::toupper(static_cast<unsigned char>(c)));
        otherSpellings = otherSpellings || name.ends_with(".RTBW") || name.ends_with(".RTBZ");
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Candidate {
    std::string material;
    bool wdl;
    fs::path file;
};

// The table files of every folder of `path`, the first of each name in the path's order, that
// pass the checks; each one left out, and each folder missing, gets a line in `lines`. `leftOut`
// is set when the library must not read the folders themselves.
std::vector<Candidate> findTables(const std::string& path, std::vector<std::string>& lines, bool& leftOut) {
    std::vector<Candidate> found;
    std::vector<std::string> seen;
    for (const fs::path& folder : Tablebases::foldersOf(path)) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            lines.push_back("info string Syzygy tablebases: no folder " + folder.string());
            continue;
        }
        for (const fs::path& file : tableFiles(folder, leftOut)) {
            const std::string name = file.filename().string();
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
            seen.push_back(name);
            const std::string material = file.stem().string();
            const bool wdl = file.extension() == ".rtbw";
            const std::string fault = fileFault(file, material, wdl);
            if (!fault.empty()) {
                lines.push_back("info string Syzygy tablebases: " + name + " left out: " + fault);
                leftOut = true;
                continue;
            }
            found.push_back({material, wdl, file});
        }
    }
    return found;
}

#ifdef VARNOLT_FATHOM

// Makes a private folder of links to the files of `tables` and returns it, "" when it cannot be
// made. A file that cannot be linked is left out, with its line.
std::string linkTables(std::vector<Candidate>& tables, std::vector<std::string>& lines) {
    static int loads = 0;
    std::error_code error;
    const fs::path links = fs::temp_directory_path(error) /
                           ("varnolt-syzygy-" + std::to_string(getpid()) + "-" + std::to_string(++loads));
    fs::remove_all(links, error);
    if (!fs::create_directories(links, error)) {
        lines.push_back("info string Syzygy tablebases: cannot make the folder " + links.string());
        return "";
    }
    std::erase_if(tables, [&](const Candidate& c) {
        const fs::path target = fs::absolute(c.file, error);
        fs::create_symlink(target, links / c.file.filename(), error);
        // Where links to files need a privilege (Windows), a second name for the same file.
        if (error) fs::create_hard_link(target, links / c.file.filename(), error);
        if (error) lines.push_back("info string Syzygy tablebases: " + c.file.filename().string() + " left out: cannot be linked");
        return static_cast<bool>(error);
    });
    return links.string();
}

// The library's squares run a1 = 0 to h8 = 63, as Board::square64 numbers them.
inline unsigned square64(int square) { return static_cast<unsigned>(Board::square64(square)); }

struct Position {
    std::uint64_t white = 0, black = 0, kings = 0, queens = 0, rooks = 0, bishops = 0, knights = 0, pawns = 0;
    unsigned ep = 0;
    bool whiteToMove = true;
};

Position positionOf(const Board& board) {
    Position p;
    const auto add = [&](const Board::PieceList& list, std::uint64_t& kind, bool white) {
        for (int i = 0; i < list.count; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << square64(list.pieces[i]);
            kind |= bit;
            (white ? p.white : p.black) |= bit;
        }
    };
    add(board.w_king, p.kings, true);
    add(board.b_king, p.kings, false);
    add(board.w_queens, p.queens, true);
    add(board.b_queens, p.queens, false);
    add(board.w_rooks, p.rooks, true);
    add(board.b_rooks, p.rooks, false);
    add(board.w_bishops, p.bishops, true);
    add(board.b_bishops, p.bishops, false);
    add(board.w_knights, p.knights, true);
    add(board.b_knights, p.knights, false);
    add(board.w_pawns, p.pawns, true);
    add(board.b_pawns, p.pawns, false);
    p.ep = board.enPassant >= 0 ? square64(board.enPassant) : 0;
    p.whiteToMove = board.toMove == Definitions::WHITE_TO_MOVE;
    return p;
}

unsigned probeWdlOf(const Position& p) {
    return tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, 0, 0, p.ep,
                        p.whiteToMove);
}

unsigned probeRootOf(const Position& p, unsigned fifty, unsigned* results) {
    return tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, fifty, 0, p.ep,
                         p.whiteToMove, results);
}

// A probe, guarded: TB_RESULT_FAILED, with `faulted` set, when the library read memory it may not
// (damage in a table's data, or a table file cut short or replaced on disk after it was loaded).
template <class Probe>
unsigned guarded(std::atomic<bool>& faulted, Probe&& probe) {
    unsigned result = TB_RESULT_FAILED;
    if (FaultGuard::run([&] { result = probe(); })) return result;
    faulted.store(true);
    return TB_RESULT_FAILED;
}

#ifdef _WIN32
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

// The library's own words while it reads the folders (its complaints about files it will not
// use) are kept off the engine's output.
bool quietInit(const char* folders) {
    std::fflush(nullptr);
    const int quiet = open(NULL_DEVICE, O_WRONLY);
    const int out = dup(1), err = dup(2);
    if (quiet >= 0) {
        dup2(quiet, 1);
        dup2(quiet, 2);
        close(quiet);
    }
    const bool done = tb_init(folders);
    std::fflush(nullptr);
    for (const auto& [saved, fd] : {std::pair{out, 1}, std::pair{err, 2}})
        if (saved >= 0) {
            dup2(saved, fd);
            close(saved);
        }
    return done;
}

// A random position of the material, white to move or not, in which the side to move can capture
// nothing: a probe of it reads its own table before any other. False when the placement drawn is
// not a legal position or allows a capture.
bool quietPosition(const std::string& material, std::mt19937& random, bool whiteToMove, Board& board) {
    std::array<char, 64> squares{};
    const std::string::size_type v = material.find('v');
    for (std::size_t i = 0; i < material.size(); ++i) {
        if (i == v) continue;
        const char letter = i < v ? material[i] : static_cast<char>(material[i] - 'A' + 'a');
        int s = static_cast<int>(random() % 64);
        while (squares[s] != 0 || (material[i] == 'P' && (s < 8 || s >= 56))) s = static_cast<int>(random() % 64);
        squares[s] = letter;
    }
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char c = squares[rank * 8 + file];
            if (c == 0) {
                ++empty;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            fen += c;
            empty = 0;
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    try {
        board.inputFen(fen + (whiteToMove ? " w - - 0 1" : " b - - 0 1"));
    } catch (const FenError&) {
        return false;
    }
    std::array<Move, Search::ROW_SIZE> moves;
    const int count = board.gen_allLegalMoves(moves.data(), 0);
    for (int i = 0; i < count; ++i)
        if (Move::capture(moves[i].move) != 0) return false;
    return true;
}

// Positions drawn for each table while it is prepared, at most.
constexpr int PREPARING_DRAWS = 512;
// Root probes of won or lost positions made for a DTZ table.
constexpr int PREPARING_ROOT_PROBES = 4;

// The library prepares a table (maps its file and sets up its decoding) at the table's first
// probe, under a lock of its own. Every table is probed here, while loading, so that no search
// thread prepares one: a WDL table by one position of its material with nothing to capture, a DTZ
// table by root probes of a few won or lost ones (of a material that is only ever drawn, the DTZ
// table is never read). Same positions every time; false when the library faulted.
bool prepareTables(const std::vector<Candidate>& tables, std::atomic<bool>& faulted) {
    std::mt19937 random(20260101);
    std::array<unsigned, TB_MAX_MOVES> results{};
    Board board;
    for (const Candidate& table : tables) {
        if (!table.wdl) continue;
        const bool dtz = std::any_of(tables.begin(), tables.end(),
                                     [&](const Candidate& c) { return !c.wdl && c.material == table.material; });
        bool wdlDone = false;
        int rootProbes = 0;
        for (int n = 0; n < PREPARING_DRAWS && (!wdlDone || (dtz && rootProbes < PREPARING_ROOT_PROBES)); ++n) {
            if (!quietPosition(table.material, random, n % 2 == 0, board)) continue;
            const Position p = positionOf(board);
            const unsigned wdl = guarded(faulted, [&] { return probeWdlOf(p); });
            if (faulted.load()) return false;
            wdlDone = true;
            if (!dtz || wdl == TB_RESULT_FAILED || wdl == TB_DRAW) continue;
            ++rootProbes;
            guarded(faulted, [&] { return probeRootOf(p, 0, results.data()); });
            if (faulted.load()) return false;
        }
    }
    return true;
}

#endif

}  // namespace

bool Tablebases::builtIn() {
#ifdef VARNOLT_FATHOM
    return true;
#else
    return false;
#endif
}

// The library's tables stay mapped until the program ends: its own release is not safe then.
Tablebases::~Tablebases() {
    if (!linkFolder.empty()) {
        std::error_code error;
        fs::remove_all(linkFolder, error);
    }
}

void Tablebases::setProbeDepth(int plies) {
    if (plies < PROBE_DEPTH_MIN || plies > PROBE_DEPTH_MAX)
        throw std::invalid_argument("SyzygyProbeDepth must be between " + std::to_string(PROBE_DEPTH_MIN) + " and " +
                                    std::to_string(PROBE_DEPTH_MAX));
    depth = plies;
}

void Tablebases::setProbeLimit(int pieces) {
    if (pieces < PROBE_LIMIT_MIN || pieces > PROBE_LIMIT_MAX)
        throw std::invalid_argument("SyzygyProbeLimit must be between " + std::to_string(PROBE_LIMIT_MIN) + " and " +
                                    std::to_string(PROBE_LIMIT_MAX));
    probeLimit = pieces;
}

void Tablebases::unload() {
#ifdef VARNOLT_FATHOM
    if (largestPieces > 0) quietInit("");
#endif
    wdlCount = dtzCount = largestPieces = 0;
    std::error_code error;
    if (!linkFolder.empty()) fs::remove_all(linkFolder, error);
    linkFolder.clear();
}

std::vector<std::string> Tablebases::load(const std::string& path) {
    std::vector<std::string> lines;
    // After a fault inside the library its state is not to be trusted again, so it is not called
    // again in this run.
    if (faulted.load()) {
        faultTold.store(true);
        lines.push_back(FAULT_TEXT);
        return lines;
    }
    unload();
    loadedPath = path;
    if (path.empty()) return lines;
    if (!builtIn()) {
        lines.push_back("info string Syzygy tablebases are not built into this Varnolt: SyzygyPath is not used");
        return lines;
    }
    bool leftOut = false;
    std::vector<Candidate> found = findTables(path, lines, leftOut);
#ifdef VARNOLT_FATHOM
    // The library reads the path itself when every table file in it passed; else a private
    // folder of links to those that did.
    if (leftOut && !found.empty()) linkFolder = linkTables(found, lines);
    const std::string folders = found.empty() ? "" : leftOut ? linkFolder : path;
    if (!folders.empty()) {
        FaultGuard::install();
        if (quietInit(folders.c_str()) && TB_LARGEST > 0 && prepareTables(found, faulted)) {
            largestPieces = static_cast<int>(TB_LARGEST);
            for (const Candidate& c : found) ++(c.wdl ? wdlCount : dtzCount);
        }
        if (faulted.load()) {
            faultTold.store(true);
            lines.push_back(FAULT_TEXT);
            largestPieces = 0;
        }
        if (largestPieces == 0) wdlCount = dtzCount = 0;
    }
#endif
    lines.push_back("info string Syzygy tablebases: " + std::to_string(wdlCount) + " tables (" +
                    std::to_string(dtzCount) + " with DTZ) of up to " + std::to_string(largestPieces) +
                    " pieces found in " + path);
    return lines;
}

std::vector<fs::path> Tablebases::foldersOf(const std::string& path) {
    std::vector<fs::path> folders;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find(PATH_SEPARATOR, start);
        if (end == std::string::npos) end = path.size();
        if (end > start) folders.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::vector<std::string> Tablebases::verify(const std::vector<fs::path>& folders, int& failures) {
    std::vector<std::string> lines;
    int files = 0, damaged = 0;
    failures = 0;
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            lines.push_back("no folder " + folder.string());
            ++failures;
            continue;
        }
        bool otherSpellings = false;
        for (const fs::path& file : tableFiles(folder, otherSpellings)) {
            const bool ok = TableChecksum::matches(file);
            ++files;
            damaged += ok ? 0 : 1;
            lines.push_back(file.string() + (ok ? " ok" : " damaged"));
        }
    }
    lines.push_back(std::to_string(files) + " table files: " + std::to_string(files - damaged) + " ok, " +
                    std::to_string(damaged) + " damaged");
    failures += damaged;
    return lines;
}

bool Tablebases::covers(const Board& board) const {
    if (board.white_castle != 0 || board.black_castle != 0) return false;
    const int pieces = board.w_pawns.count + board.b_pawns.count + board.w_knights.count + board.b_knights.count +
                       board.w_bishops.count + board.b_bishops.count + board.w_rooks.count + board.b_rooks.count +
                       board.w_queens.count + board.b_queens.count + 2;
    return pieces <= probePieces();
}

std::string Tablebases::takeFault() {
    if (!faulted.load() || faultTold.exchange(true)) return "";
    return FAULT_TEXT;
}

int Tablebases::probeWdl(const Board& board) const {
#ifdef VARNOLT_FATHOM
    // The library is not called with no tables loaded (its released state does not stand a
    // probe), nor after it faulted.
    if (largestPieces == 0 || faulted.load(std::memory_order_relaxed)) return FAILED;
    // A damaged table can answer with a value that is no result at all: that is a failure too.
    const Position p = positionOf(board);
    const unsigned r = guarded(faulted, [&] { return probeWdlOf(p); });
    return r == TB_RESULT_FAILED || r > static_cast<unsigned>(WIN) ? FAILED : static_cast<int>(r);
#else
    (void)board;
    return FAILED;
#endif
}

int Tablebases::wdlScore(int wdl, int ply) const {
    if (wdl == WIN || (wdl == CURSED_WIN && !rule50)) return WIN_SCORE - ply;
    if (wdl == LOSS || (wdl == BLESSED_LOSS && !rule50)) return -WIN_SCORE + ply;
    return 0;
}

int Tablebases::effectiveWdl(const RootMove& move) const {
    if (rule50) return move.wdl;
    if (move.wdl == CURSED_WIN) return WIN;
    if (move.wdl == BLESSED_LOSS) return LOSS;
    return move.wdl;
}

bool Tablebases::rankRoot(Board& board, RootRanking& ranking) const {
    ranking = RootRanking();
    if (!covers(board) || faulted.load()) return false;
#ifdef VARNOLT_FATHOM
    std::array<Move, Search::ROW_SIZE> legal;
    const int count = board.gen_allLegalMoves(legal.data(), 0);
    if (count == 0) return false;
    ranking.count = count;
    for (int i = 0; i < count; ++i) ranking.moves[i].move = legal[i].move;

    // DTZ: every move's result and distance in one probe, the fifty-move counter counted in.
    std::array<unsigned, TB_MAX_MOVES> results{};
    const Position root = positionOf(board);
    const unsigned fifty = rule50 ? static_cast<unsigned>(board.movesFifty) : 0;
    const unsigned rootResult = guarded(faulted, [&] { return probeRootOf(root, fifty, results.data()); });
    if (faulted.load()) return false;
    if (rootResult != TB_RESULT_FAILED) {
        ranking.dtz = true;
        ranking.rootWdl = static_cast<int>(TB_GET_WDL(rootResult));
        ranking.rootDtz = static_cast<int>(TB_GET_DTZ(rootResult));
        if (ranking.rootWdl > WIN) return false;  // no result: a damaged table
        int matched = 0;
        for (int r = 0; r < TB_MAX_MOVES && results[r] != TB_RESULT_FAILED; ++r) {
            const int from = static_cast<int>(TB_GET_FROM(results[r]));
            const int to = static_cast<int>(TB_GET_TO(results[r]));
            const unsigned promotes = TB_GET_PROMOTES(results[r]);
            for (int i = 0; i < count; ++i) {
                const int m = legal[i].move;
                if (static_cast<int>(square64(Move::fromIndex(m))) != from ||
                    static_cast<int>(square64(Move::toIndex(m))) != to)
                    continue;
                const int type = Move::moveType(m);
                const unsigned kind = type == Definitions::PROMOTION_QUEEN    ? TB_PROMOTES_QUEEN
                                      : type == Definitions::PROMOTION_ROOK   ? TB_PROMOTES_ROOK
                                      : type == Definitions::PROMOTION_BISHOP ? TB_PROMOTES_BISHOP
                                      : type == Definitions::PROMOTION_KNIGHT ? TB_PROMOTES_KNIGHT
                                                                              : TB_PROMOTES_NONE;
                if (kind != promotes) continue;
                ranking.moves[i].wdl = static_cast<int>(TB_GET_WDL(results[r]));
                ranking.moves[i].plies = static_cast<int>(TB_GET_DTZ(results[r]));
                if (ranking.moves[i].wdl > WIN) return false;
                ++matched;
            }
        }
        if (matched != count) return false;
    } else {
        // WDL alone: each move's result is the reverse of the position it leaves.
        for (int i = 0; i < count; ++i) {
            board.makeMove(legal[i].move);
            const int after = probeWdl(board);
            board.unmakeMove(legal[i].move);
            if (after == FAILED) return false;
            ranking.moves[i].wdl = WIN - after;
        }
    }
    int best = FAILED;
    for (int i = 0; i < count; ++i) best = std::max(best, effectiveWdl(ranking.moves[i]));
    ranking.best = best;
    return true;
#else
    (void)board;
    return false;
#endif
}

bool Tablebases::restrictRoot(Board& board, Limits& limits) const {
    RootRanking ranking;
    if (!rankRoot(board, ranking)) return false;
    // Only the moves the limits name, when they name legal ones.
    const auto named = [&](int move) {
        for (int j = 0; j < limits.searchMovesCount; ++j)
            if (limits.searchMoves[j] == move) return true;
        return false;
    };
    bool anyNamed = false;
    for (int i = 0; i < ranking.count; ++i) anyNamed = anyNamed || named(ranking.moves[i].move);
    int best = FAILED;
    for (int i = 0; i < ranking.count; ++i)
        if (!anyNamed || named(ranking.moves[i].move))
            best = std::max(best, effectiveWdl(ranking.moves[i]));
    int plies = -1;
    for (int i = 0; i < ranking.count; ++i) {
        const RootMove& m = ranking.moves[i];
        if ((anyNamed && !named(m.move)) || effectiveWdl(m) != best) continue;
        if (plies < 0 || (best >= CURSED_WIN ? m.plies < plies : m.plies > plies)) plies = m.plies;
    }
    // A won position is played the shortest way to its next capture, pawn move or mate, which
    // converts it within the fifty-move rule; a lost one resists the longest; in a draw every
    // drawing move is the search's to choose.
    const bool byDistance = best != DRAW;
    int kept = 0;
    std::array<int, Search::ROW_SIZE> moves{};
    for (int i = 0; i < ranking.count; ++i) {
        const RootMove& m = ranking.moves[i];
        if ((anyNamed && !named(m.move)) || effectiveWdl(m) != best) continue;
        if (byDistance && m.plies != plies) continue;
        moves[kept++] = m.move;
    }
    limits.searchMoves = moves;
    limits.searchMovesCount = kept;
    const int scored = std::min(std::max(plies, 0), MAX_SCORED_PLIES);
    limits.tablebaseScore = best == WIN || (best == CURSED_WIN && !rule50)      ? WIN_SCORE - scored
                            : best == LOSS || (best == BLESSED_LOSS && !rule50) ? -WIN_SCORE + scored
                                                                                : 0;
    limits.tablebaseRoot = true;
    return true;
}

std::string Tablebases::describe(Board& board) const {
    if (!builtIn()) return "Syzygy tablebases are not built into this Varnolt.";
    if (faulted.load()) return "The Syzygy tablebases are off: a damaged table failed while probing.";
    if (largestPieces == 0) return "No Syzygy tablebases are loaded (tbpath sets their folders).";
    if (board.white_castle != 0 || board.black_castle != 0) return "Not in the tablebases: castling rights.";
    if (!covers(board)) return "Not in the tablebases: more than " + std::to_string(probePieces()) + " pieces.";
    std::array<Move, Search::ROW_SIZE> legal;
    if (board.gen_allLegalMoves(legal.data(), 0) == 0) return "Not in the tablebases: no legal move.";
    static const char* const NAMES[] = {"Loss", "Blessed loss", "Draw", "Cursed win", "Win"};
    Limits limits;
    RootRanking ranking;
    if (!rankRoot(board, ranking) || !restrictRoot(board, limits))
        return "Not in the tablebases: a table this position needs is missing.";
    std::string text;
    if (ranking.dtz) {
        text = std::string("WDL: ") + NAMES[ranking.rootWdl] + "\nDTZ: " + std::to_string(ranking.rootDtz);
    } else {
        const int wdl = board.movesFifty == 0 ? probeWdl(board) : ranking.best;
        if (wdl < LOSS || wdl > WIN) return "Not in the tablebases: a table this position needs gave no result.";
        text = std::string("WDL: ") + NAMES[wdl] + "\nDTZ: not available";
    }
    return text + "\nBest move: " + Move::inputNotation(limits.searchMoves[0]);
}
