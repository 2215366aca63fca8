#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// One bit a slot of a hash table, beside its large array: whether the slot has been written, or
// holds a key. A few kilobytes where the array has megabytes, so a probe can often be answered
// from here without reading the array. The shared transposition table reads and writes its words
// whole, as relaxed atomics (the `Shared` operations); the tables of one thread use the others.
class SlotBits {
public:
    explicit SlotBits(std::size_t slots) : words((slots + 63) / 64, 0) {}

    bool test(std::size_t slot) const { return (words[slot >> 6] >> (slot & 63)) & 1u; }
    void set(std::size_t slot) { words[slot >> 6] |= bit(slot); }
    void reset(std::size_t slot) { words[slot >> 6] &= ~bit(slot); }
    void clear() { std::fill(words.begin(), words.end(), 0); }

    bool testShared(std::size_t slot) const {
        return (std::atomic_ref<const std::uint64_t>(words[slot >> 6]).load(std::memory_order_relaxed) >>
                (slot & 63)) &
               1u;
    }
    // Set by a plain load and store, not a locked one, which would wait for the slot's own stores
    // to reach memory: two threads setting bits of one word at the same moment may lose one.
    void setShared(std::size_t slot) {
        std::atomic_ref<std::uint64_t> word(words[slot >> 6]);
        const std::uint64_t seen = word.load(std::memory_order_relaxed);
        if ((seen & bit(slot)) == 0) word.store(seen | bit(slot), std::memory_order_relaxed);
    }

private:
    std::vector<std::uint64_t> words;

    static std::uint64_t bit(std::size_t slot) { return std::uint64_t{1} << (slot & 63); }
};
