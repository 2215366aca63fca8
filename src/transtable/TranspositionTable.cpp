#include "transtable/TranspositionTable.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "board/Board.h"

namespace {

// The words of a table of `entries`, two an entry; a count the address space cannot hold is
// refused as memory the system cannot give.
std::size_t wordsOf(std::int64_t entries) {
    if (entries < 0 || static_cast<std::uint64_t>(entries) > SIZE_MAX / 2 / sizeof(std::uint64_t))
        throw std::bad_alloc();
    return static_cast<std::size_t>(entries) * 2;
}

}  // namespace

TranspositionTable::TranspositionTable(int megabytes)
    : HASHSIZE(static_cast<std::int64_t>(megabytes) * 65536),
      hashtable(wordsOf(HASHSIZE), 0),
      slots(static_cast<std::uint64_t>(HASHSIZE)),
      written(static_cast<std::size_t>(HASHSIZE)) {}

void TranspositionTable::record(std::int64_t key, int depth, int kind, int score, int move) {
    const std::size_t slot = slots.of(static_cast<std::uint64_t>(key));
    const std::size_t base = slot * 2;
    // Packed in unsigned arithmetic: a deep depth shifted into bit 31 must not overflow.
    const std::uint32_t word = (static_cast<std::uint32_t>(score) + 0x1FFFFu) | 0x40000u |
                               (static_cast<std::uint32_t>(kind) << 20) |
                               (static_cast<std::uint32_t>(depth) << 22);
    const std::uint64_t data = word | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(move)) << 32);
    store(base, data);
    store(base + 1, static_cast<std::uint64_t>(key) ^ data);
    // The bit is set once; later records of the slot only read it. A bit lost to another
    // thread's record of the same word leaves the slot reading as unwritten, a miss, until it is
    // recorded again, as a torn entry is a miss.
    written.setShared(slot);
}

int TranspositionTable::hashfull() const {
    const int sample = HASHSIZE < 1000 ? static_cast<int>(HASHSIZE) : 1000;
    int used = 0;
    for (int i = 0; i < sample; ++i) used += written.testShared(static_cast<std::size_t>(i));
    return sample > 0 ? used * 1000 / sample : 0;
}

bool TranspositionTable::entryExists(std::int64_t key) const {
    Entry e;
    // An empty slot passes find for key 0, as 0 ^ 0 is 0; the word test rejects it.
    return find(key, e) && e.word != 0;
}

int TranspositionTable::getDepth(std::int64_t key) const {
    Entry e;
    return find(key, e) ? depthOf(e.word) : 0;
}

int TranspositionTable::getFlag(std::int64_t key) const {
    Entry e;
    return find(key, e) ? flagOf(e.word) : 0;
}

int TranspositionTable::getEval(std::int64_t key) const {
    Entry e;
    return find(key, e) ? evalOf(e.word) : 0;
}

int TranspositionTable::getMove(std::int64_t key) const {
    Entry e;
    return find(key, e) ? e.move : 0;
}

// Only the bits: a slot not written since reads as empty whatever its words still hold, and a
// record writes both words before it sets the slot's bit.
void TranspositionTable::clear() { written.clear(); }

std::array<int, TranspositionTable::PV_LENGTH> TranspositionTable::collectPV(Board& board) const {
    std::array<int, PV_LENGTH> line{};
    int played = 0;
    int move = getMove(board.zobristKey);
    // Stored moves can lead back to an earlier position, so without the limit the walk might never
    // end.
    while (played < PV_WALK_LIMIT) {
        if (move == 0 || !board.validateHashMove(move)) break;
        line[played++] = move;
        board.makeMove(move);
        move = getMove(board.zobristKey);
    }
    // Take the walk back, last move first.
    for (int i = played - 1; i >= 0; --i) board.unmakeMove(line[i]);
    return line;
}
