#pragma once

#include <cstdint>
#include <vector>

// Direct-mapped cache of finished white-relative evaluations, always replaced. Entry: two ints,
// evaluation + 131071 and the upper 32 bits of the key. Slot = key mod HASHSIZE.
class EvalTable {
public:
    static constexpr int EVAL_MISS = 32001;

    int HASHSIZE = 0;
    std::vector<int> hashtable;

    explicit EvalTable(int megabytes);

    int probeEval(std::int64_t key) const;
    void recordEval(std::int64_t key, int eval);
    void clear();
};
