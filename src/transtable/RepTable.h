#pragma once

#include <cstdint>
#include <vector>

#include "transtable/SlotIndex.h"

// A hash set of position keys with linear probing. Keys of the game are removed only all at once
// by clear(); keys of the search path are removed in the reverse order of their insertion, which
// is what makes emptying a slot on removal sound. 0 marks an empty slot.
class RepTable {
public:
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

    // key mod HASHSIZE; keys are never negative, so it is a valid slot.
    int homeSlot(std::int64_t key) const { return static_cast<int>(slots.of(static_cast<std::uint64_t>(key))); }
    // The slot after `s`, wrapping from HASHSIZE - 1 to 0.
    int nextSlot(int s) const { return s + 1 == HASHSIZE ? 0 : s + 1; }
};
