/*
 * Carries one position's name, FEN and known leaf counts from the suite to the perft run, which
 * compares its own counts with them.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One position of the built-in perft suite: answers[depth] is the known count, -1 when unknown.
class PerftTestPos {
public:
    PerftTestPos(std::string posName, std::string posFen, std::vector<std::int64_t> knownAnswers)
        : name(std::move(posName)), fen(std::move(posFen)), answers(std::move(knownAnswers)) {}

    const std::string& getName() const { return name; }
    const std::string& getFen() const { return fen; }
    int answerLength() const { return static_cast<int>(answers.size()); }
    // A depth outside the list gives -1 as well, so callers test one value for both cases.
    std::int64_t getAnswerAtDepth(int depth) const {
        return depth >= 0 && depth < answerLength() ? answers[depth] : -1;
    }

private:
    std::string name;
    std::string fen;
    std::vector<std::int64_t> answers;
};
