#include "engine/TableChecksum.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

// The hash family's odd constants.
constexpr u64 K0 = 0xc3a5c85c97cb3127ULL;
constexpr u64 K1 = 0xb492b66fbe98f273ULL;
constexpr u64 K2 = 0x9ae16a3b2f90404fULL;
constexpr u64 K3 = 0xc949d7c7509e6557ULL;
constexpr u64 MIX_MULTIPLIER = 0x9ddfea08eb382d69ULL;

u64 load64(const unsigned char* p) {
    u64 word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | p[i];
    return word;
}

u64 load32(const unsigned char* p) {
    return static_cast<u64>(p[0]) | static_cast<u64>(p[1]) << 8 | static_cast<u64>(p[2]) << 16 |
           static_cast<u64>(p[3]) << 24;
}

void store64(unsigned char* p, u64 word) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(word >> (8 * i));
}

// Right rotation; a count of 0 leaves the word as it is.
u64 rotate(u64 word, unsigned count) {
    count &= 63;
    return count == 0 ? word : (word >> count) | (word << (64 - count));
}

u64 shiftMix(u64 word) { return word ^ (word >> 47); }

// Two words mixed into one.
u64 mix(u64 low, u64 high) {
    u64 a = (low ^ high) * MIX_MULTIPLIER;
    a ^= a >> 47;
    u64 b = (high ^ a) * MIX_MULTIPLIER;
    b ^= b >> 47;
    return b * MIX_MULTIPLIER;
}

// CRC32C (the Castagnoli polynomial, bits reflected, no inversion before or after) of the eight
// bytes of `word`, low byte first, continued from `crc`: eight tables, one a byte of the word.
struct Crc32cTables {
    std::array<std::array<u32, 256>, 8> t{};
    constexpr Crc32cTables() {
        for (u32 i = 0; i < 256; ++i) {
            u32 crc = i;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82f63b78u & (0u - (crc & 1u)));
            t[0][i] = crc;
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (u32 i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff];
    }
};
constexpr Crc32cTables CRC32C;
static_assert(CRC32C.t[0][1] == 0xf26b8303u);

u64 crc32c(u64 crc, u64 word) {
    const u32 low = static_cast<u32>(crc) ^ static_cast<u32>(word);
    const u32 high = static_cast<u32>(word >> 32);
    const auto& t = CRC32C.t;
    return t[7][low & 0xff] ^ t[6][(low >> 8) & 0xff] ^ t[5][(low >> 16) & 0xff] ^ t[4][low >> 24] ^
           t[3][high & 0xff] ^ t[2][(high >> 8) & 0xff] ^ t[1][(high >> 16) & 0xff] ^ t[0][high >> 24];
}

// A 64-bit hash of at most 16 bytes.
u64 hashUpTo16(const unsigned char* s, std::size_t len) {
    if (len > 8) {
        const u64 a = load64(s);
        const u64 b = load64(s + len - 8);
        return mix(a, rotate(b + len, static_cast<unsigned>(len))) ^ b;
    }
    if (len >= 4) return mix(len + (load32(s) << 3), load32(s + len - 4));
    if (len > 0) {
        const u32 y = static_cast<u32>(s[0]) + (static_cast<u32>(s[len >> 1]) << 8);
        const u32 z = static_cast<u32>(len) + (static_cast<u32>(s[len - 1]) << 2);
        return shiftMix(y * K2 ^ z * K3) * K2;
    }
    return K2;
}

// The 128-bit hash of fewer than 128 bytes, from a seed: Murmur-like steps over 16 bytes at a time.
TableChecksum::Hash128 hashShort128(const unsigned char* s, std::size_t len, u64 a, u64 b) {
    u64 c = 0, d = 0;
    if (len <= 16) {
        a = shiftMix(a * K1) * K1;
        c = b * K1 + hashUpTo16(s, len);
        d = shiftMix(a + (len >= 8 ? load64(s) : c));
    } else {
        c = mix(load64(s + len - 8) + K1, a);
        d = mix(b + len, c + load64(s + len - 16));
        a += d;
        // Steps of 16 bytes while any byte past the first 16 is left (the last step may reach
        // back over bytes already taken).
        for (std::size_t left = len - 16;; s += 16) {
            a ^= shiftMix(load64(s) * K1) * K1;
            a *= K1;
            b ^= a;
            c ^= shiftMix(load64(s + 8) * K1) * K1;
            c *= K1;
            d ^= c;
            if (left <= 16) break;
            left -= 16;
        }
    }
    a = mix(a, c);
    b = mix(d, b);
    return {a ^ b, mix(b, a)};
}

// Four words of state taken over 32 bytes with two seeds.
struct Pair {
    u64 first, second;
};

Pair weakHash32(const unsigned char* s, u64 a, u64 b) {
    const u64 w = load64(s), x = load64(s + 8), y = load64(s + 16), z = load64(s + 24);
    a += w;
    b = rotate(b + a + z, 21);
    const u64 c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

// The 128-bit hash from a seed, any length.
TableChecksum::Hash128 hashSeeded128(const unsigned char* s, std::size_t len, u64 seedLow, u64 seedHigh) {
    if (len < 128) return hashShort128(s, len, seedLow, seedHigh);
    u64 x = seedLow, y = seedHigh, z = len * K1;
    Pair v{rotate(y ^ K1, 49) * K1 + load64(s), 0};
    v.second = rotate(v.first, 42) * K1 + load64(s + 8);
    Pair w{rotate(y + z, 35) * K1 + x, rotate(x + load64(s + 88), 53) * K1};
    // 64 bytes a step, in pairs of steps while 128 bytes are left.
    const auto step = [&] {
        x = rotate(x + y + v.first + load64(s + 8), 37) * K1;
        y = rotate(y + v.second + load64(s + 48), 42) * K1;
        x ^= w.second;
        y += v.first + load64(s + 40);
        z = rotate(z + w.first, 33) * K1;
        v = weakHash32(s, v.second * K1, x + w.first);
        w = weakHash32(s + 32, z + w.second, y + load64(s + 16));
        std::swap(z, x);
        s += 64;
    };
    do {
        step();
        step();
        len -= 128;
    } while (len >= 128);
    x += rotate(v.first + z, 49) * K0;
    z += rotate(w.first, 37) * K0;
    // The rest, up to four pieces of 32 bytes counted back from its end.
    for (std::size_t done = 0; done < len;) {
        done += 32;
        y = rotate(x + y, 42) * K0 + v.second;
        w.first += load64(s + len - done + 16);
        x = x * K0 + w.first;
        z += w.second + load64(s + len - done);
        w.second += v.first;
        v = weakHash32(s + len - done, v.first + z, v.second);
    }
    x = mix(x, v.first);
    y = mix(y + z, w.first);
    return {mix(x + v.second, w.second) + y, mix(x + w.second, y + v.second)};
}

TableChecksum::Hash128 hashPlain128(const unsigned char* s, std::size_t len) {
    if (len >= 16) return hashSeeded128(s + 16, len - 16, load64(s) ^ K3, load64(s + 8));
    if (len >= 8) return hashSeeded128(nullptr, 0, load64(s) ^ (len * K0), load64(s + len - 8) ^ K1);
    return hashSeeded128(s, len, K0, K1);
}

// The 256-bit hash of at least 240 bytes: five lanes of 8 bytes, each step followed by a CRC32C of
// every lane's word.
TableChecksum::Hash256 hashLong256(const unsigned char* s, std::size_t len, u32 seed) {
    TableChecksum::Hash256 r{};
    u64 a = load64(s + 56) + K0;
    u64 b = load64(s + 96) + K0;
    u64 c = r[0] = mix(b, len);
    u64 d = r[1] = load64(s + 120) * K0 + len;
    u64 e = load64(s + 184) + seed;
    u64 f = seed, g = 0, h = 0, i = 0, j = 0;
    u64 t = c + d;
    const auto step = [&](u64 multiplier, unsigned z) {
        const u64 oldA = a;
        a = rotate(b, 41 ^ z) * multiplier + load64(s);
        b = rotate(c, 27 ^ z) * multiplier + load64(s + 8);
        c = rotate(d, 41 ^ z) * multiplier + load64(s + 16);
        d = rotate(e, 33 ^ z) * multiplier + load64(s + 24);
        e = rotate(t, 25 ^ z) * multiplier + load64(s + 32);
        t = oldA;
        f = crc32c(f, a);
        g = crc32c(g, b);
        h = crc32c(h, c);
        i = crc32c(i, d);
        j = crc32c(j, e);
        s += 40;
    };
    // Rounds of 240 bytes, then 40 at a time, then the last 40 bytes (overlapping) for the rest.
    std::size_t rounds = len / 240;
    len -= rounds * 240;
    for (; rounds > 0; --rounds)
        for (int k = 0; k < 3; ++k) {
            step(1, 1);
            step(K0, 0);
        }
    for (; len >= 40; len -= 40) step(K0, 0);
    if (len > 0) {
        s = s + len - 40;
        step(K0, 0);
    }
    j += i << 32;
    a = mix(a, j);
    h += g << 32;
    b += h;
    c = mix(c, f) + i;
    d = mix(d, e + r[0]);
    j += e;
    i += mix(h, t);
    e = mix(a, d) + j;
    f = mix(b, c) + a;
    g = mix(j, i) + c;
    r[0] = e + f + g + h;
    a = shiftMix((a + g) * K0) * K0 + b;
    r[1] += a + r[0];
    a = shiftMix(a * K0) * K0 + c;
    r[2] = a + r[1];
    a = shiftMix((a + e) * K0) * K0;
    r[3] = a + r[2];
    return r;
}

}  // namespace

TableChecksum::Hash256 TableChecksum::hash256(const unsigned char* bytes, std::size_t size) {
    if (size >= 240) return hashLong256(bytes, size, 0);
    // Shorter input is padded with zeros to 240 bytes, and its length goes into the seed.
    std::array<unsigned char, 240> padded{};
    for (std::size_t i = 0; i < size; ++i) padded[i] = bytes[i];
    return hashLong256(padded.data(), padded.size(), ~static_cast<u32>(size));
}

TableChecksum::Hash128 TableChecksum::hash128(const unsigned char* bytes, std::size_t size) {
    if (size <= 900) return hashPlain128(bytes, size);
    const Hash256 wide = hash256(bytes, size);
    return {wide[2], wide[3]};
}

bool TableChecksum::matches(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size < 16 || size % 64 != 16) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::uintmax_t contents = size - 16;
    std::vector<unsigned char> piece(static_cast<std::size_t>(std::min<std::uintmax_t>(contents, PIECE_BYTES)));
    std::vector<unsigned char> hashes;
    for (std::uintmax_t at = 0; at < contents; at += PIECE_BYTES) {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uintmax_t>(contents - at, PIECE_BYTES));
        if (!in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(length))) return false;
        const Hash256 hash = hash256(piece.data(), length);
        for (const u64 word : hash) {
            hashes.resize(hashes.size() + 8);
            store64(hashes.data() + hashes.size() - 8, word);
        }
    }
    std::array<unsigned char, 16> stored{};
    if (!in.read(reinterpret_cast<char*>(stored.data()), 16)) return false;
    const Hash128 hash = hash128(hashes.data(), hashes.size());
    return hash[0] == load64(stored.data()) && hash[1] == load64(stored.data() + 8);
}
