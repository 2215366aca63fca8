#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "transtable/SlotBits.h"
#include "transtable/SlotIndex.h"

// A hash set of position keys with linear probing. Keys of the game are removed only all at once
// by clear(); keys of the search path are removed in the reverse order of their insertion, which
// is what makes emptying a slot on removal sound. 0 marks an empty slot.
//
// Beside the slots, a small count per bucket of keys (bits 40-49 of the key) of how many slots
// hold a key of that bucket. A probe whose bucket counts none answers false at once, without
// touching the large array: no slot can hold the key. Most probes of a search end there, in a
// few kilobytes that stay in the nearest cache.
class RepTable {
public:
    static constexpr int FILTER_BUCKETS = 1024;

    int HASHSIZE = 0;
    std::vector<std::int64_t> hashtable;

    explicit RepTable(int size);

    void recordRep(std::int64_t key);
    bool repExists(std::int64_t key) const;
    void removeRep(std::int64_t key);
    void clear();

    // Asks the memory system for the key's home slot ahead of its probe; changes nothing.
    void prefetch(std::int64_t key) const { __builtin_prefetch(hashtable.data() + homeSlot(key)); }

private:
    SlotIndex slots;
    // Slots holding a key, by the key's bucket; key 0 (an empty slot) is never counted.
    std::array<std::uint32_t, FILTER_BUCKETS> filled{};

    static int bucketOf(std::int64_t key) {
        return static_cast<int>((static_cast<std::uint64_t>(key) >> 40) & (FILTER_BUCKETS - 1));
    }
    // One bit a slot: it holds a key (is not 0). Recording into an empty home slot, the common
    // case, then writes without reading the slot first.
    SlotBits occupied;

    bool holds(int s) const { return occupied.test(static_cast<std::size_t>(s)); }
    // Slot s now holds `key` where it held none.
    void put(int s, std::int64_t key) {
        hashtable[s] = key;
        if (key == 0) return;
        ++filled[bucketOf(key)];
        occupied.set(static_cast<std::size_t>(s));
    }
    // Slot s, which holds `key`, is emptied.
    void empty(int s, std::int64_t key) {
        hashtable[s] = 0;
        --filled[bucketOf(key)];
        occupied.reset(static_cast<std::size_t>(s));
    }

    // key mod HASHSIZE; keys are never negative, so it is a valid slot.
    int homeSlot(std::int64_t key) const { return static_cast<int>(slots.of(static_cast<std::uint64_t>(key))); }
    // The slot after `s`, wrapping from HASHSIZE - 1 to 0.
    int nextSlot(int s) const { return s + 1 == HASHSIZE ? 0 : s + 1; }
};
