#include "transtable/RepTable.h"

#include <algorithm>

RepTable::RepTable(int size)
    : HASHSIZE(size),
      hashtable(static_cast<std::size_t>(size), 0),
      slots(static_cast<std::uint64_t>(size)),
      occupied(static_cast<std::size_t>(size)) {}

void RepTable::recordRep(std::int64_t key) {
    const int h = homeSlot(key);
    if (!holds(h)) {
        put(h, key);
        return;
    }
    if (hashtable[h] == key) return;
    // Only the home slot is compared: a copy further along the chain is stored once more.
    int s = h;
    for (int i = 1; i < HASHSIZE; ++i) {
        s = nextSlot(s);
        if (hashtable[s] == 0) {
            put(s, key);
            return;
        }
    }
}

bool RepTable::repExists(std::int64_t key) const {
    if (filled[bucketOf(key)] == 0) return false;
    const int h = homeSlot(key);
    if (hashtable[h] == 0) return false;
    if (hashtable[h] == key) return true;
    int s = h;
    for (int i = 1; i < HASHSIZE; ++i) {
        s = nextSlot(s);
        if (hashtable[s] == 0) return false;
        if (hashtable[s] == key) return true;
    }
    return false;
}

void RepTable::removeRep(std::int64_t key) {
    if (key == 0) return;  // nothing to take out: an empty slot already reads 0
    const int h = homeSlot(key);
    if (hashtable[h] == key) {
        empty(h, key);
        return;
    }
    // Empty slots do not end this scan; removals come in reverse order of insertion, so emptying
    // the slot never cuts a chain that is still needed.
    int s = h;
    for (int i = 1; i < HASHSIZE; ++i) {
        s = nextSlot(s);
        if (hashtable[s] == key) {
            empty(s, key);
            return;
        }
    }
}

void RepTable::clear() {
    std::fill(hashtable.begin(), hashtable.end(), 0);
    filled.fill(0);
    occupied.clear();
}
