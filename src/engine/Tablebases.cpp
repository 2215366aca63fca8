#include "engine/Tablebases.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "board/Board.h"
#include "board/Move.h"
#include "def/Definitions.h"
#include "platform/FaultGuard.h"
#include "platform/GuardedHeap.h"

#ifdef VARNOLT_FATHOM
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <random>

#include <tbprobe.h>
#endif

using D = Definitions;

namespace {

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

// Why a table file cannot be used, or "" when its name, size and magic number are right.
std::string fileFault(const std::filesystem::path& file, bool wdl) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return "cannot be read";
    // The tables are whole 64-byte blocks and a 16-byte checksum.
    if (size < 80 || size % 64 != 16) return "truncated (" + std::to_string(size) + " bytes)";
    std::ifstream in(file, std::ios::binary);
    unsigned char magic[4] = {};
    if (!in.read(reinterpret_cast<char*>(magic), 4)) return "cannot be read";
    const unsigned char* want = wdl ? WDL_MAGIC : DTZ_MAGIC;
    if (!std::equal(magic, magic + 4, want)) return "not a Syzygy table";
    return "";
}

struct Candidate {
    std::string material;
    bool wdl;
    std::filesystem::path file;
    int pieces;
};

#ifdef VARNOLT_FATHOM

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
    p.whiteToMove = board.toMove == D::WHITE_TO_MOVE;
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

// A probe, guarded: TB_RESULT_FAILED, with `faulted` set, when the library faulted (a read
// outside a damaged table's data, or one of its own assertions).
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

// Output to the null device while the library loads and probes, and back.
struct QuietOutput {
    int out = -1, err = -1;
    QuietOutput() {
        std::fflush(nullptr);
        const int quiet = open(NULL_DEVICE, O_WRONLY);
        out = dup(1);
        err = dup(2);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
            close(quiet);
        }
    }
    ~QuietOutput() {
        std::fflush(nullptr);
        if (out >= 0) {
            dup2(out, 1);
            close(out);
        }
        if (err >= 0) {
            dup2(err, 2);
            close(err);
        }
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;
};

// The library's own words while it loads (its complaints about a table it releases) are kept
// off the engine's output.
bool quietInit(const char* folder) {
    QuietOutput quiet;
    return tb_init(folder);
}

// A random position of the material, as FEN, with the side to move given; pawns off the first and
// last ranks and, when `pawnFile` is 0 to 3, all of them on that file or its mirror image.
std::string randomFen(const std::string& material, std::mt19937& random, bool whiteToMove, int pawnFile) {
    std::array<char, 64> squares{};
    squares.fill(0);
    const std::string::size_type v = material.find('v');
    for (std::size_t i = 0; i < material.size(); ++i) {
        if (i == v) continue;
        const bool white = i < v;
        const char letter = white ? material[i] : static_cast<char>(material[i] - 'A' + 'a');
        while (true) {
            const int s = static_cast<int>(random() % 64);
            if (squares[s] != 0) continue;
            if ((material[i] == 'P') && (s < 8 || s >= 56)) continue;
            if (material[i] == 'P' && pawnFile >= 0 && s % 8 != pawnFile && s % 8 != 7 - pawnFile) continue;
            squares[s] = letter;
            break;
        }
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
            empty = 0;
            fen += c;
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    return fen + (whiteToMove ? " w - - 0 1" : " b - - 0 1");
}

// Positions each table is tried on before the engine uses it: WDL probes, and root probes of the
// DTZ tables, made on every tenth position.
constexpr int TRIAL_WDL_PROBES = 400;
constexpr int TRIAL_ROOT_PROBES = 32;
// The child reports the table it is on every so many probes; one that makes no report within the
// limit is stopped (the first probes of a table read its file from disk).
constexpr int TRIAL_PROBES_A_REPORT = 40;
constexpr int TRIAL_STALL_MS = 4000;

// The trial: the library loads the folder and every table is probed, smallest first, on the same
// positions every time. A table keeps separate data for each side to move and, with pawns, for
// each file of its leading pawn, so the positions take turns over both sides and the four files
// (every eighth one places its pawns freely). `progress`, when not -1, gets each table's index
// before the table is probed and every TRIAL_PROBES_A_REPORT probes, so that the parent knows
// which one a crash was in. `faulted` is null in the child, whose probes are unguarded: there a
// fault is the finding. In this process the probes are guarded and a fault sets it.
bool trial(const std::string& folder, const std::vector<Candidate>& tables, int progress,
           std::atomic<bool>* faulted) {
    if (!tb_init(folder.c_str())) return false;
    std::mt19937 random(20260101);
    std::array<unsigned, TB_MAX_MOVES> results{};
    Board board;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::uint32_t index = static_cast<std::uint32_t>(i);
        const bool pawns = tables[i].material.find('P') != std::string::npos;
        for (int n = 0; n < TRIAL_WDL_PROBES; ++n) {
            if (progress >= 0 && n % TRIAL_PROBES_A_REPORT == 0 && write(progress, &index, sizeof index) != sizeof index)
                _exit(3);
            const bool root = !tables[i].wdl;
            if (root && (n % 10 != 0 || n >= TRIAL_ROOT_PROBES * 10)) continue;
            const int turn = root ? n / 10 : n;
            const int pawnFile = pawns && turn % 8 != 7 ? (turn / 2) % 4 : -1;
            try {
                board.inputFen(randomFen(tables[i].material, random, turn % 2 == 0, pawnFile));
            } catch (const FenError&) {
                continue;
            }
            const Position p = positionOf(board);
            if (faulted == nullptr) {
                if (root) probeRootOf(p, 0, results.data());
                else probeWdlOf(p);
            } else {
                guarded(*faulted, [&] { return root ? probeRootOf(p, 0, results.data()) : probeWdlOf(p); });
                if (faulted->load()) return true;
            }
        }
    }
    return true;
}

// Loads the tables of `folder` (links to `tables`), leaving out each table the trial crashes in,
// and returns whether the library took the folder; `crashed` gets the indexes left out.
//
// The library's blocks of memory end at untouchable pages (see load), so a table whose damage
// makes it read or write past one faults there instead of spoiling memory unseen; what it reads
// outside its data can still depend on what the process's memory held before. The trial
// therefore runs in a forked child, a copy of this process, and once a child has gone through
// every table whole, this process repeats that child's steps exactly: the same allocations at
// the same addresses, the same tables prepared in the same order (the library prepares a table
// once, at its first probe, under a lock), so that the child's survival is this process's and no
// table is prepared during a search. A fault in a later probe is caught by the probe guard and
// switches the tables off.
#ifdef _WIN32
// Windows has no fork: the tables are tried in this process alone.
bool loadTried(const std::string& folder, const std::vector<Candidate>& tables, std::vector<std::size_t>&,
               std::atomic<bool>& faulted) {
    QuietOutput quiet;
    return trial(folder, tables, -1, &faulted);
}
#else
bool loadTried(const std::string& folder, const std::vector<Candidate>& tables, std::vector<std::size_t>& crashed,
               std::atomic<bool>& faulted) {
    std::vector<Candidate> kept = tables;
    std::vector<std::size_t> original(tables.size());
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = i;
    crashed.reserve(tables.size());
    while (true) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return false;
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            return false;
        }
        if (child == 0) {
            close(pipeEnds[0]);
            QuietOutput quiet;
            _exit(trial(folder, kept, pipeEnds[1], nullptr) ? 0 : 2);
        }
        close(pipeEnds[1]);
        // A child that makes no report within the limit is stopped: the library loops on some
        // damage instead of crashing.
        std::int64_t last = -1;
        std::uint32_t index = 0;
        pollfd progress{pipeEnds[0], POLLIN, 0};
        bool stalled = false;
        while (true) {
            const int ready = poll(&progress, 1, TRIAL_STALL_MS);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                stalled = true;
                break;
            }
            if (read(pipeEnds[0], &index, sizeof index) != sizeof index) break;
            last = index;
        }
        close(pipeEnds[0]);
        if (stalled) kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!stalled && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            QuietOutput quiet;
            return trial(folder, kept, -1, &faulted);
        }
        // A child that did not reach a table (the library refused or broke on the folder) leaves
        // the engine without tables.
        if (last < 0 || static_cast<std::size_t>(last) >= kept.size()) return false;
        // The table the child was on is left out, and the trial starts again without it.
        crashed.push_back(original[static_cast<std::size_t>(last)]);
        std::filesystem::remove(std::filesystem::path(folder) / kept[static_cast<std::size_t>(last)].file.filename());
        kept.erase(kept.begin() + last);
        original.erase(original.begin() + last);
    }
}
#endif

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
        std::filesystem::remove_all(linkFolder, error);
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

std::vector<std::string> Tablebases::load(const std::string& path) {
    std::vector<std::string> lines;
    // After a fault inside the library its state is not to be trusted again (it may have been
    // preparing a table, its lock held), so it is not called again in this run.
    if (faulted.load()) {
        faultTold.store(true);
        lines.push_back(FAULT_TEXT);
        return lines;
    }
    // 1. Whatever was loaded goes.
#ifdef VARNOLT_FATHOM
    if (largestPieces > 0) quietInit("");
#endif
    wdlCount = dtzCount = largestPieces = 0;
    std::error_code error;
    if (!linkFolder.empty()) std::filesystem::remove_all(linkFolder, error);
    linkFolder.clear();
    if (path.empty()) return lines;
    if (!builtIn()) {
        lines.push_back("info string Syzygy tablebases are not built into this Varnolt: SyzygyPath is not used");
        return lines;
    }

    // 2. The table files of every folder, the first of each name in the path's order.
    std::vector<Candidate> found;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find(PATH_SEPARATOR, start);
        if (end == std::string::npos) end = path.size();
        const std::filesystem::path folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty()) continue;
        if (!std::filesystem::is_directory(folder, error)) {
            lines.push_back("info string Syzygy tablebases: no folder " + folder.string());
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            const std::string extension = file.extension().string();
            if (extension != ".rtbw" && extension != ".rtbz") continue;
            const std::string material = file.stem().string();
            const int pieces = piecesOfName(material);
            if (pieces == 0 || pieces > MAX_PIECES) continue;
            const bool wdl = extension == ".rtbw";
            if (std::any_of(found.begin(), found.end(),
                            [&](const Candidate& c) { return c.material == material && c.wdl == wdl; }))
                continue;
            const std::string fault = fileFault(file, wdl);
            if (!fault.empty()) {
                lines.push_back("info string Syzygy tablebases: " + file.filename().string() + " left out: " + fault);
                continue;
            }
            found.push_back({material, wdl, file, pieces});
        }
    }

#ifdef VARNOLT_FATHOM
    // 3. The library reads a private folder of links to the files that passed; each is tried out
    // first, smallest material first so that a damaged table is met before the tables that
    // capture into it.
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.pieces != b.pieces ? a.pieces < b.pieces : a.wdl > b.wdl;
    });
    static int loads = 0;
    const std::filesystem::path links = std::filesystem::temp_directory_path(error) /
                                        ("varnolt-syzygy-" + std::to_string(getpid()) + "-" + std::to_string(++loads));
    std::filesystem::remove_all(links, error);
    if (!found.empty() && std::filesystem::create_directories(links, error)) {
        linkFolder = links.string();
        std::string libraryPath = linkFolder;
        for (const Candidate& c : found) {
            const std::filesystem::path target = std::filesystem::absolute(c.file, error);
#ifdef _WIN32
            // A symbolic link needs a privilege on Windows; a hard link does not, but only on the
            // same volume and to a file one may write. Where neither can be made, the library
            // reads the folders themselves, and its own checks of each file's size and magic
            // number are the ones that hold.
            std::filesystem::create_hard_link(target, links / c.file.filename(), error);
            if (!error) continue;
            std::filesystem::create_symlink(target, links / c.file.filename(), error);
            if (error) libraryPath = path;
#else
            std::filesystem::create_symlink(target, links / c.file.filename(), error);
#endif
        }
        FaultGuard::install();
        // Once for the program, before any child is made: every block the library allocates from
        // now on ends at a page no one may touch.
        static const bool guardedHeap = GuardedHeap::redirect("libfathom");
        (void)guardedHeap;
        std::vector<std::size_t> crashed;
        const bool loaded = loadTried(libraryPath, found, crashed, faulted);
        std::vector<bool> left(found.size(), false);
        for (const std::size_t i : crashed) {
            left[i] = true;
            lines.push_back("info string Syzygy tablebases: " + found[i].file.filename().string() +
                            " left out: damaged");
        }
        if (loaded && TB_LARGEST > 0) {
            largestPieces = static_cast<int>(TB_LARGEST);
            for (std::size_t i = 0; i < found.size(); ++i) {
                if (left[i]) continue;
                if (found[i].wdl) ++wdlCount;
                else ++dtzCount;
            }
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
                const unsigned kind = type == D::PROMOTION_QUEEN    ? TB_PROMOTES_QUEEN
                                      : type == D::PROMOTION_ROOK   ? TB_PROMOTES_ROOK
                                      : type == D::PROMOTION_BISHOP ? TB_PROMOTES_BISHOP
                                      : type == D::PROMOTION_KNIGHT ? TB_PROMOTES_KNIGHT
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
