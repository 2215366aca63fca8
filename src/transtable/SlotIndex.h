#pragma once

#include <cstdint>

// key mod size for the hash tables without a division per probe. The remainder is the exact
// 64-bit remainder of a non-negative key: a mask when the size is a power of two, otherwise the
// remainder by direct computation with a 128-bit reciprocal c = ceil(2^128 / size), which is exact
// for every 64-bit key and every size below 2^64: (((c * key) mod 2^128) * size) >> 128.
// Compilers without a 128-bit integer (those of 32-bit targets) take the plain remainder: the same
// slot, by a division.
class SlotIndex {
public:
    SlotIndex() = default;
    explicit SlotIndex(std::uint64_t size) { reset(size); }

    void reset(std::uint64_t size) {
        size_ = size;
        powerOfTwo_ = size != 0 && (size & (size - 1)) == 0;
        mask_ = size - 1;
#ifdef __SIZEOF_INT128__
        reciprocal_ = size == 0 ? 0 : ~U128{0} / size + 1;
#endif
    }

    // The remainder of `key` (taken as unsigned) by the size.
    std::uint64_t of(std::uint64_t key) const {
        if (powerOfTwo_) return key & mask_;
#ifdef __SIZEOF_INT128__
        const U128 low = reciprocal_ * key;
        const U128 bottom = (static_cast<U128>(static_cast<std::uint64_t>(low)) * size_) >> 64;
        const U128 top = static_cast<U128>(static_cast<std::uint64_t>(low >> 64)) * size_;
        return static_cast<std::uint64_t>((bottom + top) >> 64);
#else
        return size_ == 0 ? 0 : key % size_;
#endif
    }

private:
    std::uint64_t size_ = 0;
    std::uint64_t mask_ = 0;
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 U128;
    U128 reciprocal_ = 0;
#endif
    bool powerOfTwo_ = false;
};
