#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

// The checksum every Syzygy table file ends in: its last 16 bytes, a 128-bit hash of all the
// bytes before them, which the tables' generator appends and its checker recomputes.
//
// The hash is two-level: the contents are cut into pieces of 16 MiB (the last one shorter), each
// piece gets a 256-bit hash of the CityHash family with CRC32C steps (CityHashCrc256), and the
// 32-byte hashes of all pieces, one after the other, get the family's 128-bit hash
// (CityHashCrc128). All words are read and written little-endian, as the files store them, so the
// result is the same on every system; the CRC32C steps are computed in software.
class TableChecksum {
public:
    using Hash128 = std::array<std::uint64_t, 2>;
    using Hash256 = std::array<std::uint64_t, 4>;

    // The size of each piece the contents are cut into.
    static constexpr std::size_t PIECE_BYTES = std::size_t{1} << 24;

    // Whether `file` ends in a checksum that matches the bytes before it; false when it cannot be
    // read, or its size leaves no room for a checksum (a table is whole 64-byte blocks and 16).
    static bool matches(const std::filesystem::path& file);

    // The hashes, over `size` bytes at `bytes`.
    static Hash256 hash256(const unsigned char* bytes, std::size_t size);
    static Hash128 hash128(const unsigned char* bytes, std::size_t size);
};
