#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// The structure of a Syzygy table file, checked before the probing library opens it: everything
// the library reads from the file and takes on trust when it prepares the table, and nothing else.
//
// A file is a magic number, a byte of flags (bit 0 of a WDL file: both sides to move are stored),
// then for each part of the table (one for a table without pawns, one for each file of the
// leading pawn, a-d, with pawns) and each side stored, the pieces in the order they are indexed
// with the order of their groups; then each part's decoding header: block size, index spacing,
// block count, the code lengths and the first symbol of each length, and the symbols, each a leaf
// (a value) or a pair of two other symbols, expanded one after the other; in a DTZ file the maps
// from symbol values to distances; then each part's index table, block-size table and
// 64-byte-aligned blocks; and the 16-byte checksum.
//
// The check makes sure that the pieces are those of the file's name, grouped as the indexing
// needs them; that the number of positions each part indexes fits the system's sizes; that every
// code decodes to a symbol that exists and every pair names existing symbols without a loop or an
// expansion longer than the library counts; that every leaf value is a result (WDL) or lies inside
// a map (DTZ); and that every table and block the header lays out ends inside the file, before
// its checksum. The blocks' contents are not read: the checksum covers those (TableChecksum).
class TableStructure {
public:
    // What is wrong with the table `file`, named by its material such as "KRPvKR" (a valid name)
    // and a WDL file when `wdl`, else DTZ; "" when its structure is sound. The file's size has
    // already been checked (whole 64-byte blocks and 16) and its magic number.
    static std::string fault(const std::filesystem::path& file, const std::string& material, bool wdl);
};
