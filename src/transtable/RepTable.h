#pragma once

#include <cstdint>
#include <vector>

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

private:
    int homeSlot(std::int64_t key) const;
};
