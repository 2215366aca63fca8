#include "test/Tests.h"

#include <cctype>
#include <exception>
#include <fstream>
#include <iostream>
#include <vector>

#include "board/Board.h"
#include "board/Evaluation.h"
#include "def/Text.h"
#include "transtable/Tables.h"

// The mirror test: a position must score the same (from the side to move's view) as its
// left-right mirror, its colour reflection with the other side to move, and both at once.
// Castling rights and the en-passant square never enter the evaluation, so the transformations
// copy them unchanged.

std::optional<std::string> Tests::mirror(const std::string& fen) {
    // Reverses the characters inside each rank and keeps the rank order: "4rrk1" becomes "1krr4".
    // Counts of empty squares are single digits, so reversing the text keeps them intact.
    if (fen.empty()) return std::nullopt;
    const std::vector<std::string> words = Text::split(fen);
    if (words.empty()) return std::nullopt;
    std::string rest;
    for (std::size_t i = 1; i < words.size(); ++i) rest += words[i] + " ";
    std::vector<std::string> ranks = Text::split(words[0], '/');
    // Only the number of ranks is checked here, not their width or their letters.
    if (ranks.size() != 8) return std::nullopt;
    std::string placement;
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        if (i != 0) placement += '/';
        placement.append(ranks[i].rbegin(), ranks[i].rend());
    }
    return Text::trim(placement + " " + rest);
}

// Swaps the colours: the letters change case, the ranks change order and the side to move flips. A
// top rank "4rrk1" ends up as the bottom rank "4RRK1", and the fields after the side to move are
// copied.
std::optional<std::string> Tests::reflect(const std::string& fen) {
    if (fen.empty()) return std::nullopt;
    const std::vector<std::string> words = Text::split(fen);
    if (words.empty()) return std::nullopt;
    std::string rest;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (i == 1)
            rest += words[i] == "w" ? "b " : "w ";
        else
            rest += words[i] + " ";
    }
    std::string swapped = words[0];
    for (char& c : swapped) {
        // The character functions need a value in unsigned char range; a negative char would be
        // undefined behaviour.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isupper(u))
            c = static_cast<char>(std::tolower(u));
        else if (std::islower(u))
            c = static_cast<char>(std::toupper(u));
    }
    const std::vector<std::string> ranks = Text::split(swapped, '/');
    if (ranks.size() != 8) return std::nullopt;
    std::string placement;
    // The test decrements i before the body runs, so the unsigned index goes from 7 down to 0
    // without wrapping, and the rank at 0, added last, gets no slash.
    for (std::size_t i = ranks.size(); i-- > 0;) {
        placement += ranks[i];
        if (i != 0) placement += '/';
    }
    return Text::trim(placement + " " + rest);
}

// Puts "-" in the third field and adds nothing when the text is shorter. A left-right mirror moves
// a king from e1 to d1, where rights such as KQ would no longer fit the board.
std::string Tests::removeCastling(const std::string& fen) {
    const std::vector<std::string> words = Text::split(fen);
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) out += i == 2 ? std::string("- ") : words[i] + " ";
    return Text::trim(out);
}

namespace {

struct MirrorScores {
    int normal = 0;
    int mirrored = 0;
    int reflected = 0;
    int both = 0;
    // The three equalities link all four scores, so no single one can differ unnoticed.
    bool agree() const { return normal == mirrored && both == reflected && normal == reflected; }
};

// The three transformed texts of one position; empty when the text has no eight-rank placement.
struct MirrorFens {
    // The field both is scored and bothShown is printed. They apply the two steps in opposite
    // orders, which gives the same text, because reversing within ranks does not disturb swapping
    // the ranks and colours.
    std::string fen, mirrored, reflected, both, bothShown;
};

std::optional<MirrorFens> transformations(const std::string& fen) {
    const std::optional<std::string> mirrored = Tests::mirror(fen);
    const std::optional<std::string> reflected = Tests::reflect(fen);
    if (!mirrored || !reflected) return std::nullopt;
    const std::optional<std::string> both = Tests::mirror(*reflected);
    const std::optional<std::string> bothShown = Tests::reflect(*mirrored);
    if (!both || !bothShown) return std::nullopt;
    return MirrorFens{fen, *mirrored, *reflected, *both, *bothShown};
}

// Scores the three transformed positions; the board ends on the last of them.
void scoreTransformed(Evaluation& evaluation, Board& board, const MirrorFens& fens, MirrorScores& scores) {
    board.inputFen(fens.mirrored);
    scores.mirrored = evaluation.evaluate(board);
    board.inputFen(fens.reflected);
    scores.reflected = evaluation.evaluate(board);
    board.inputFen(fens.both);
    scores.both = evaluation.evaluate(board);
}

void printFailure(Evaluation& evaluation, Board& board, const MirrorFens& fens, const MirrorScores& scores) {
    std::cout << "## FAIL ##" << std::endl;
    std::cout << "\nNormal: " << scores.normal << std::endl;
    std::cout << "Normal fen: " << fens.fen << std::endl;
    board.inputFen(fens.fen);
    evaluation.printEval(board);
    std::cout << "\nMirrored: " << scores.mirrored << std::endl;
    std::cout << "Mirrored fen: " << fens.mirrored << std::endl;
    board.inputFen(fens.mirrored);
    evaluation.printEval(board);
    std::cout << "\nReflected: " << scores.reflected << std::endl;
    std::cout << "Reflected fen: " << fens.reflected << std::endl;
    board.inputFen(fens.reflected);
    evaluation.printEval(board);
    std::cout << "\nMirror+reflected: " << scores.both << std::endl;
    std::cout << "Mirror+reflected fen: " << fens.bothShown << std::endl;
    board.inputFen(fens.both);
    evaluation.printEval(board);
}

}  // namespace

void Tests::evalMirror(Board& board, Tables& tables) {
    const std::string fen = removeCastling(board.getFen());
    // The board always holds a position the program wrote itself, so the texts transform.
    const std::optional<MirrorFens> fens = transformations(fen);
    if (!fens) return;
    Evaluation evaluation(tables.evaluation(), tables.pawn());
    MirrorScores scores;
    scores.normal = evaluation.evaluate(board);
    scoreTransformed(evaluation, board, *fens, scores);
    if (scores.agree()) {
        std::cout << "## Pass ##" << std::endl;
    } else {
        printFailure(evaluation, board, *fens, scores);
    }
    board.inputFen(fen);
}

void Tests::evalMirror(const std::string& path, Tables& tables) {
    int positionsRead = 0;
    int passed = 0;
    int failed = 0;
    const auto summary = [&]() {
        std::cout << "Positions: " << positionsRead << " (passed " << passed << ") (failed " << failed << ")"
                  << std::endl;
    };
    const auto error = [&](const std::string& message) {
        std::cerr << "Error: " << message << std::endl;
        summary();
    };

    if (path.empty()) {
        error("no test set defined");
        return;
    }
    std::ifstream in(path);
    if (!in) {
        error("cannot open file: " + path);
        return;
    }

    Evaluation evaluation(tables.evaluation(), tables.pawn());
    Board board;
    std::string line;
    try {
        while (std::getline(in, line)) {
            ++positionsRead;
            const std::string fen = removeCastling(line);
            const std::optional<MirrorFens> fens = transformations(fen);
            if (!fens) {
                error("line " + std::to_string(positionsRead) + " is not a position: \"" + Text::trim(line) + "\"");
                return;
            }
            MirrorScores scores;
            board.inputFen(fen);
            scores.normal = evaluation.evaluate(board);
            scoreTransformed(evaluation, board, *fens, scores);
            if (scores.agree()) {
                ++passed;
            } else {
                printFailure(evaluation, board, *fens, scores);
                ++failed;
            }
        }
    } catch (const std::exception& e) {
        const std::string what = e.what();
        error(what.empty() ? std::string("null") : what);
        return;
    }
    if (in.bad()) {
        error("cannot read file: " + path);
        return;
    }
    summary();
}
