#include "engine/TableStructure.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

namespace {

using u64 = std::uint64_t;

// The library's piece codes: pawn 1 to king 6 for the first side of the name, 9 to 14 for the
// second.
constexpr int PAWN = 1, KING = 6, BLACK = 8;
constexpr int MAX_PIECES = 7;
// Placements of the first pieces of a table without pawns, up to the board's symmetries: the two
// kings alone, or three pieces.
constexpr u64 TWO_KINGS_PLACEMENTS = 462, THREE_PIECES_PLACEMENTS = 31332;
// The library's limits: symbols a part may have, the longest code it decodes, the longest
// expansion of a symbol it counts (a byte holds the length less one).
constexpr unsigned MAX_SYMBOLS = 4095;
constexpr int MAX_CODE_LENGTH = 32;
constexpr unsigned MAX_EXPANSION = 256;
constexpr unsigned LEAF = 0xfff;
constexpr u64 CHECKSUM_BYTES = 16;
// The header is read in one piece of this size at first (most headers are smaller), and in pieces
// twice as large as all read so far where it is longer.
constexpr std::size_t FIRST_READ = 1 << 12;

struct Material {
    std::array<int, 16> count{};
    int pieces = 0;
    bool pawns = false;
    bool symmetric = false;
    bool twoKings = false;        // exactly two pieces alone of their kind: the kings come first
    std::array<int, 2> pawnCount{};  // the leading side's pawns first, as the library orders them
};

Material materialOf(const std::string& name) {
    static const std::string LETTERS = " PNBRQK";
    Material m;
    int side = 0;
    for (const char c : name) {
        if (c == 'v') {
            side = BLACK;
            continue;
        }
        ++m.count[static_cast<std::size_t>(static_cast<int>(LETTERS.find(c)) | side)];
        ++m.pieces;
    }
    m.pawns = m.count[PAWN] + m.count[PAWN | BLACK] > 0;
    m.symmetric = std::equal(m.count.begin(), m.count.begin() + 8, m.count.begin() + 8);
    m.twoKings = std::count(m.count.begin(), m.count.end(), 1) == 2;
    const int white = m.count[PAWN], black = m.count[PAWN | BLACK];
    m.pawnCount = black > 0 && (white == 0 || white > black) ? std::array<int, 2>{black, white}
                                                             : std::array<int, 2>{white, black};
    return m;
}

u64 binomial(u64 n, u64 k) {
    if (k > n) return 0;
    u64 result = 1;
    for (u64 i = 0; i < k; ++i) result = result * (n - i) / (i + 1);
    return result;
}

// Placements of `pawns` leading pawns when the leading one (the first in the library's order of
// pawn squares) stands on file `file`, a to d, or its mirror image: over the six ranks of that
// file, the placements of the others on the squares after it in that order (the files from a
// inwards, each from rank 2 up).
u64 leadingPawnPlacements(int pawns, int file) {
    u64 sum = 0;
    for (int rank = 0; rank < 6; ++rank) sum += binomial(static_cast<u64>(47 - 12 * file - 2 * rank), static_cast<u64>(pawns - 1));
    return sum;
}

// a * b into `product` when it fits the system's sizes.
bool multiply(u64 a, u64 b, u64& product) {
    constexpr u64 LIMIT = std::numeric_limits<std::size_t>::max();
    if (a != 0 && b > LIMIT / a) return false;
    product = a * b;
    return true;
}

// The header, read from the start of the file as far as it is needed.
class Header {
public:
    Header(const std::filesystem::path& file, u64 size) : fileSize(size) {
        in.rdbuf()->pubsetbuf(nullptr, 0);  // each read straight from the file, as large as asked
        in.open(file, std::ios::binary);
    }
    // Whether bytes [0, end) lie before the checksum and could be read.
    bool has(u64 end) {
        if (end > fileSize - CHECKSUM_BYTES) return false;
        if (end <= bytes.size()) return true;
        const u64 want = std::min<u64>(std::max<u64>(end, 3 * bytes.size() + FIRST_READ), fileSize - CHECKSUM_BYTES);
        const std::size_t old = bytes.size();
        bytes.resize(static_cast<std::size_t>(want));
        in.read(reinterpret_cast<char*>(bytes.data() + old), static_cast<std::streamsize>(want - old));
        if (static_cast<u64>(in.gcount()) != want - old) {
            bytes.resize(old);
            return false;
        }
        return true;
    }
    unsigned byte(u64 at) const { return bytes[static_cast<std::size_t>(at)]; }
    unsigned word16(u64 at) const { return byte(at) | byte(at + 1) << 8; }
    u64 word32(u64 at) const { return word16(at) | static_cast<u64>(word16(at + 2)) << 16; }

private:
    std::ifstream in;
    std::vector<unsigned char> bytes;
    u64 fileSize;
};

// One part of a table: one file of the leading pawn (or the whole table without pawns), one side
// to move.
struct Part {
    u64 positions = 0;
    unsigned flags = 0;
    bool constant = false;
    unsigned constantValue = 0;
    int minLength = 0, maxLength = 0;
    u64 lengthsAt = 0;   // the first symbol of each code length
    u64 symbolsAt = 0;
    unsigned symbols = 0;
    u64 indexBytes = 0, sizeBytes = 0, blockBytes = 0;
};

// The pieces of one part, with the order of their groups, from the block at `at` (the low four bits
// of each byte, or the high four with `shift` 4): "" and `positions` set when they are sound.
std::string readPieces(Header& h, u64 at, int shift, int part, const Material& m, u64& positions) {
    const bool morePawns = m.pawns && m.pawnCount[1] > 0;
    std::array<int, MAX_PIECES> piece{};
    for (int i = 0; i < m.pieces; ++i) piece[i] = static_cast<int>(h.byte(at + 1 + morePawns + i) >> shift & 0x0f);
    // Each kind of piece in one group of as many as the name has.
    std::array<bool, 16> seen{};
    for (int i = 0; i < m.pieces;) {
        const int code = piece[i];
        int run = 0;
        while (i + run < m.pieces && piece[i + run] == code) ++run;
        if (m.count[code] == 0 || seen[code] || run != m.count[code]) return "pieces do not match the name";
        seen[code] = true;
        i += run;
    }
    // The first group: the two kings, three pieces, or the leading side's pawns (then the other's).
    int k = m.pawns ? m.pawnCount[0] : m.twoKings ? 2 : 3;
    if (m.twoKings && !m.pawns && ((piece[0] & 7) != KING || (piece[1] & 7) != KING)) return "pieces in the wrong order";
    if (m.pawns && ((piece[0] & 7) != PAWN || m.count[piece[0]] != m.pawnCount[0] ||
                    (morePawns && piece[k] != (piece[0] ^ BLACK))))
        return "pieces in the wrong order";
    std::array<int, MAX_PIECES> group{};
    group[0] = k;
    if (morePawns) {
        group[k] = m.pawnCount[1];
        k += m.pawnCount[1];
    }
    int groups = 1 + morePawns;
    for (int i = k; i < m.pieces; i += group[i], ++groups)
        for (int j = i; j < m.pieces && piece[j] == piece[i]; ++j) ++group[i];
    const int order = static_cast<int>(h.byte(at) >> shift & 0x0f);
    const int order2 = morePawns ? static_cast<int>(h.byte(at + 1) >> shift & 0x0f) : 0x0f;
    if (order >= groups || (morePawns && (order2 >= groups || order2 == order))) return "group order out of range";
    // The positions the part indexes: the groups' placements multiplied in their order.
    u64 f = 1;
    int free = 64 - k;
    for (int i = 0; k < m.pieces || i == order || i == order2; ++i) {
        u64 placements = 0;
        if (i == order) {
            placements = m.pawns ? leadingPawnPlacements(group[0], part)
                                 : m.twoKings ? TWO_KINGS_PLACEMENTS : THREE_PIECES_PLACEMENTS;
        } else if (i == order2) {
            placements = binomial(static_cast<u64>(48 - group[0]), static_cast<u64>(group[group[0]]));
        } else {
            placements = binomial(static_cast<u64>(free), static_cast<u64>(group[k]));
            free -= group[k];
            k += group[k];
        }
        if (!multiply(f, placements, f)) return "too many positions for this system";
    }
    positions = f;
    return "";
}

// The decoding header of a part at `at`, which moves past it.
std::string readDecoding(Header& h, u64& at, Part& p) {
    if (!h.has(at + 2)) return "header runs past the end of the file";
    p.flags = h.byte(at);
    if (p.flags & 0x80) {
        p.constant = true;
        p.constantValue = h.byte(at + 1);
        at += 2;
        return "";
    }
    if (!h.has(at + 12)) return "header runs past the end of the file";
    const unsigned blockSize = h.byte(at + 1), indexBits = h.byte(at + 2);
    const u64 realBlocks = h.word32(at + 4), blocks = realBlocks + h.byte(at + 3);
    p.maxLength = static_cast<int>(h.byte(at + 8));
    p.minLength = static_cast<int>(h.byte(at + 9));
    if (blockSize >= 32 || indexBits < 1 || indexBits > 32) return "block layout out of range";
    if (p.minLength < 1 || p.maxLength < p.minLength || p.maxLength > MAX_CODE_LENGTH)
        return "code lengths out of range";
    const u64 lengths = static_cast<u64>(p.maxLength - p.minLength + 1);
    if (!h.has(at + 12 + 2 * lengths)) return "header runs past the end of the file";
    p.lengthsAt = at + 10;
    p.symbols = h.word16(at + 10 + 2 * lengths);
    if (p.symbols == 0 || p.symbols > MAX_SYMBOLS) return "symbol count out of range";
    p.symbolsAt = at + 12 + 2 * lengths;
    at = p.symbolsAt + 3 * u64{p.symbols} + (p.symbols & 1);
    if (!h.has(at)) return "header runs past the end of the file";
    const u64 indexes = (p.positions + (u64{1} << indexBits) - 1) >> indexBits;
    if (!multiply(6, indexes, p.indexBytes) || !multiply(2, blocks, p.sizeBytes) ||
        !multiply(realBlocks, u64{1} << blockSize, p.blockBytes))
        return "block layout too large for this system";
    return "";
}

// Every code of a part decodes to one of its symbols. Codes are canonical, longer ones smaller:
// the first code of each length (made from the lengths' first symbols as the library makes it)
// must leave room for the codes of the shorter lengths, and each length's symbols must exist.
std::string checkCodes(const Header& h, const Part& p) {
    const int lengths = p.maxLength - p.minLength + 1;
    std::array<u64, MAX_CODE_LENGTH> base{};
    const auto first = [&](int i) { return static_cast<int>(h.word16(p.lengthsAt + 2 * static_cast<u64>(i))); };
    base[lengths - 1] = 0;
    for (int i = lengths - 2; i >= 0; --i)
        base[i] = (base[i + 1] + static_cast<u64>(static_cast<std::int64_t>(first(i) - first(i + 1)))) / 2;
    for (int i = 0; i < lengths; ++i) {
        const u64 end = i == 0 ? u64{1} << p.minLength : 2 * base[i - 1];
        if (base[i] > end || (i == 0 && base[i] == end)) return "decoding table out of range";
        if (base[i] < end && static_cast<u64>(first(i)) + (end - base[i]) > p.symbols) return "symbol out of range";
    }
    return "";
}

// Every symbol of a part expands to values: a pair names two symbols that exist, with no loop, and
// expands to no more values than the library counts; each leaf value passes `valueFits`.
template <class ValueFits>
std::string checkSymbols(const Header& h, const Part& p, ValueFits&& valueFits) {
    std::vector<unsigned> length(p.symbols, 0);  // 0: not yet expanded
    std::vector<bool> open(p.symbols, false);
    std::vector<unsigned> stack;
    const auto children = [&](unsigned s, unsigned& left, unsigned& right) {
        const u64 at = p.symbolsAt + 3 * u64{s};
        right = h.byte(at + 2) << 4 | h.byte(at + 1) >> 4;
        left = (h.byte(at + 1) & 0x0f) << 8 | h.byte(at);
    };
    for (unsigned root = 0; root < p.symbols; ++root) {
        if (length[root] != 0) continue;
        stack.push_back(root);
        while (!stack.empty()) {
            const unsigned s = stack.back();
            if (length[s] != 0) {  // met twice, by two pairs
                stack.pop_back();
                continue;
            }
            unsigned left = 0, right = 0;
            children(s, left, right);
            if (right == LEAF) {
                if (!valueFits(left)) return "value out of range";
                length[s] = 1;
                stack.pop_back();
                continue;
            }
            if (left >= p.symbols || right >= p.symbols) return "symbol pair out of range";
            if (!open[s]) {
                open[s] = true;
                for (const unsigned c : {left, right}) {
                    if (length[c] != 0) continue;
                    if (open[c]) return "symbol pairs loop";
                    stack.push_back(c);
                }
                continue;
            }
            if (length[left] == 0 || length[right] == 0) return "symbol pairs loop";
            length[s] = length[left] + length[right];
            if (length[s] > MAX_EXPANSION) return "symbol expands too far";
            open[s] = false;
            stack.pop_back();
        }
    }
    return "";
}

// A DTZ part's four maps from symbol values to distances (by the result of the position): where
// the library reads them and how many entries each has.
struct Maps {
    u64 start = 0;
    std::array<u64, 4> index{};
    std::array<u64, 4> entries{};
    bool wide = false;
};

std::string readMaps(Header& h, u64& at, u64 mapStart, Maps& maps) {
    maps.start = mapStart;
    if (maps.wide) at += at & 1;
    for (int i = 0; i < 4; ++i) {
        if (!h.has(at + (maps.wide ? 2 : 1))) return "value map runs past the end of the file";
        maps.index[i] = at + 1 - mapStart;  // the library keeps it in 16 bits
        maps.entries[i] = maps.wide ? h.word16(at) : h.byte(at);
        if (maps.index[i] > 0xffff) return "value maps too long";
        at += maps.wide ? 2 + 2 * maps.entries[i] : 1 + maps.entries[i];
    }
    return h.has(at) ? "" : "value map runs past the end of the file";
}

// Whether a DTZ value `v` is one the maps hold, and each of the library's reads of it (one an
// entry of `wide` maps, a 16-bit word at twice its index) lies inside the file.
bool mapsHold(const Maps& maps, u64 v, u64 fileSize) {
    const u64 most = *std::max_element(maps.entries.begin(), maps.entries.end());
    if (v >= most) return false;
    for (const u64 index : maps.index) {
        const u64 end = maps.wide ? maps.start + 2 * (index + v) + 2 : maps.start + index + v + 1;
        if (end > fileSize - CHECKSUM_BYTES) return false;
    }
    return true;
}

}  // namespace

std::string TableStructure::fault(const std::filesystem::path& file, const std::string& material, bool wdl) {
    std::error_code error;
    const u64 size = std::filesystem::file_size(file, error);
    if (error || size < 80) return "cannot be read";
    if (size > std::numeric_limits<std::size_t>::max() / 2) return "too large for this system";
    const Material m = materialOf(material);
    Header h(file, size);
    if (!h.has(std::min<u64>(size - CHECKSUM_BYTES, FIRST_READ))) return "cannot be read";
    // 1. Flags and each part's pieces. A WDL file stores one side only when both are the same.
    const bool split = wdl && (h.byte(4) & 1);
    if (wdl && !split && !m.symmetric) return "one side to move missing";
    const int parts = m.pawns ? 4 : 1, sides = split ? 2 : 1;
    std::array<std::array<Part, 2>, 4> part{};
    u64 at = 5;
    for (int t = 0; t < parts; ++t) {
        if (!h.has(at + static_cast<u64>(m.pieces) + 2)) return "header runs past the end of the file";
        for (int side = 0; side < sides; ++side) {
            const std::string fault = readPieces(h, at, 4 * side, t, m, part[t][side].positions);
            if (!fault.empty()) return fault;
        }
        at += static_cast<u64>(m.pieces) + 1 + (m.pawns && m.pawnCount[1] > 0);
    }
    at += at & 1;
    // 2. The decoding headers, then a DTZ file's maps.
    for (int t = 0; t < parts; ++t)
        for (int side = 0; side < sides; ++side) {
            const std::string fault = readDecoding(h, at, part[t][side]);
            if (!fault.empty()) return fault;
        }
    std::array<Maps, 4> maps{};
    if (!wdl) {
        const u64 mapStart = at;
        for (int t = 0; t < parts; ++t) {
            if (!(part[t][0].flags & 2)) continue;
            maps[t].wide = (part[t][0].flags & 16) != 0;
            const std::string fault = readMaps(h, at, mapStart, maps[t]);
            if (!fault.empty()) return fault;
        }
        at += at & 1;
    }
    // 3. The index tables, the block-size tables and the blocks, in that order, before the checksum.
    const auto pass = [&](u64 bytes) {
        at += std::min(bytes, size);
        return at <= size - CHECKSUM_BYTES;
    };
    bool inside = true;
    for (int t = 0; t < parts; ++t)
        for (int side = 0; side < sides; ++side) inside = inside && pass(part[t][side].indexBytes);
    for (int t = 0; t < parts; ++t)
        for (int side = 0; side < sides; ++side) inside = inside && pass(part[t][side].sizeBytes);
    for (int t = 0; t < parts; ++t)
        for (int side = 0; side < sides; ++side) inside = inside && pass(((at + 63) & ~u64{63}) - at + part[t][side].blockBytes);
    if (!inside) return "tables run past the end of the file";
    // 4. Codes, symbols and values.
    for (int t = 0; t < parts; ++t)
        for (int side = 0; side < sides; ++side) {
            const Part& p = part[t][side];
            const bool mapped = !wdl && (p.flags & 2);
            const auto fits = [&](u64 v) { return wdl ? v <= 4 : !mapped || mapsHold(maps[t], v, size); };
            if (p.constant) {
                if (!fits(wdl ? p.constantValue : 0)) return "value out of range";
                continue;
            }
            std::string fault = checkCodes(h, p);
            if (fault.empty()) fault = checkSymbols(h, p, fits);
            if (!fault.empty()) return fault;
        }
    return "";
}
