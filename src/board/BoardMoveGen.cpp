// Move generation, the validators and check evasions. Nothing here allocates; moves go into
// caller-owned slots.

#include "board/Board.h"

namespace {

using D = Definitions;
using board_detail::attackCode;
using board_detail::onBoard;

// gen_caps_delta and gen_noncaps_delta with the direction count and the sliding flag fixed at
// compile time, for the generators' own loops; the same moves in the same order.
template <bool Sliding, int Count>
inline int capsDelta(const int* b, int index, const int* delta, Move* w) {
    const int p = b[index];
    const int base = index | (p + 7) << 14;
    Move* const start = w;
    for (int j = 0; j < Count; ++j) {
        const int d = delta[j];
        int sq = index + d;
        if (!onBoard(sq)) continue;
        if (Sliding) {
            while (b[sq] == 0) {
                sq += d;
                if (!onBoard(sq)) break;
            }
            if (!onBoard(sq)) continue;
        } else if (b[sq] == 0) {
            continue;
        }
        const int t = b[sq];
        if (p * t >= 0) continue;
        (w++)->move = base | sq << 7 | (t + 7) << 18;
    }
    return static_cast<int>(w - start);
}

template <bool Sliding, int Count>
inline int quietDelta(const int* b, int index, const int* delta, Move* w) {
    const int p = b[index];
    const int base = index | (p + 7) << 14 | 7 << 18;
    Move* const start = w;
    for (int j = 0; j < Count; ++j) {
        const int d = delta[j];
        int sq = index + d;
        if (!onBoard(sq) || b[sq] != 0) continue;
        (w++)->move = base | sq << 7;
        if (!Sliding) continue;
        sq += d;
        while (onBoard(sq) && b[sq] == 0) {
            (w++)->move = base | sq << 7;
            sq += d;
        }
    }
    return static_cast<int>(w - start);
}

}  // namespace

bool Board::legalByTrying(int move, int king) {
    makeMove(move);
    // toMove is now the opponent; the mover's king must not be attacked by it.
    const int kingNow = Move::fromIndex(move) == king ? Move::toIndex(move) : king;
    const bool legal = !isAttacked(kingNow, toMove);
    unmakeMove(move);
    return legal;
}

// ---------------------------------------------------------------------------------------------
// Move generation

int Board::gen_caps_delta(int index, const int* delta, int count, bool sliding, Move* moves, int startIndex) {
    const int p = boardArray[index];
    const int base = index | (p + 7) << 14;
    Move* w = moves + startIndex;
    for (int j = 0; j < count; ++j) {
        const int d = delta[j];
        int sq = index + d;
        if (!onBoard(sq)) continue;
        if (sliding) {
            while (boardArray[sq] == 0) {
                sq += d;
                if (!onBoard(sq)) break;
            }
            if (!onBoard(sq)) continue;
        } else if (boardArray[sq] == 0) {
            continue;
        }
        const int t = boardArray[sq];
        if (p * t >= 0) continue;
        (w++)->move = base | sq << 7 | (t + 7) << 18;
    }
    return static_cast<int>(w - (moves + startIndex));
}

int Board::gen_noncaps_delta(int index, const int* delta, int count, bool sliding, Move* moves, int startIndex) {
    const int p = boardArray[index];
    const int base = index | (p + 7) << 14 | 7 << 18;
    Move* w = moves + startIndex;
    for (int j = 0; j < count; ++j) {
        const int d = delta[j];
        int sq = index + d;
        if (!onBoard(sq) || boardArray[sq] != 0) continue;
        (w++)->move = base | sq << 7;
        if (!sliding) continue;
        sq += d;
        while (onBoard(sq) && boardArray[sq] == 0) {
            (w++)->move = base | sq << 7;
            sq += d;
        }
    }
    return static_cast<int>(w - (moves + startIndex));
}

int Board::gen_caps(Move* moves, int startIndex) {
    int n = startIndex;
    if (toMove == 1) {
        for (int j = 0; j < w_pawns.count; ++j) {
            const int pawn = w_pawns.pieces[j];
            for (const int to : {pawn + 17, pawn + 15}) {
                if (!onBoard(to) || boardArray[to] >= 0) continue;
                const int t = boardArray[to];
                if (rank(to) == 7) {
                    for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
                        moves[n++].move = Move::createMove(D::W_PAWN, pawn, to, t, type, 0);
                } else {
                    moves[n++].move = Move::createMove(D::W_PAWN, pawn, to, t, 0, 0);
                }
            }
        }
        if (enPassant != -1 && rank(enPassant) == 5 && enPassantPawnThere(enPassant)) {
            if (boardArray[enPassant - 17] == D::W_PAWN)
                moves[n++].move = Move::createMove(D::W_PAWN, enPassant - 17, enPassant, D::B_PAWN, 3, 0);
            if (boardArray[enPassant - 15] == D::W_PAWN)
                moves[n++].move = Move::createMove(D::W_PAWN, enPassant - 15, enPassant, D::B_PAWN, 3, 0);
        }
        for (int j = 0; j < w_knights.count; ++j)
            n += capsDelta<false, 8>(boardArray.data(), w_knights.pieces[j], D::knight_delta.data(), moves + n);
        for (int j = 0; j < w_bishops.count; ++j)
            n += capsDelta<true, 4>(boardArray.data(), w_bishops.pieces[j], D::bishop_delta.data(), moves + n);
        for (int j = 0; j < w_rooks.count; ++j)
            n += capsDelta<true, 4>(boardArray.data(), w_rooks.pieces[j], D::rook_delta.data(), moves + n);
        for (int j = 0; j < w_queens.count; ++j)
            n += capsDelta<true, 8>(boardArray.data(), w_queens.pieces[j], D::queen_delta.data(), moves + n);
        n += capsDelta<false, 8>(boardArray.data(), w_king.pieces[0], D::king_delta.data(), moves + n);
    } else {
        for (int j = 0; j < b_pawns.count; ++j) {
            const int pawn = b_pawns.pieces[j];
            for (const int to : {pawn - 17, pawn - 15}) {
                if (!onBoard(to) || boardArray[to] <= 0) continue;
                const int t = boardArray[to];
                if (rank(to) == 0) {
                    for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
                        moves[n++].move = Move::createMove(D::B_PAWN, pawn, to, t, type, 0);
                } else {
                    moves[n++].move = Move::createMove(D::B_PAWN, pawn, to, t, 0, 0);
                }
            }
        }
        if (enPassant != -1 && rank(enPassant) == 2 && enPassantPawnThere(enPassant)) {
            if (boardArray[enPassant + 17] == D::B_PAWN)
                moves[n++].move = Move::createMove(D::B_PAWN, enPassant + 17, enPassant, D::W_PAWN, 3, 0);
            if (boardArray[enPassant + 15] == D::B_PAWN)
                moves[n++].move = Move::createMove(D::B_PAWN, enPassant + 15, enPassant, D::W_PAWN, 3, 0);
        }
        for (int j = 0; j < b_knights.count; ++j)
            n += capsDelta<false, 8>(boardArray.data(), b_knights.pieces[j], D::knight_delta.data(), moves + n);
        for (int j = 0; j < b_bishops.count; ++j)
            n += capsDelta<true, 4>(boardArray.data(), b_bishops.pieces[j], D::bishop_delta.data(), moves + n);
        for (int j = 0; j < b_rooks.count; ++j)
            n += capsDelta<true, 4>(boardArray.data(), b_rooks.pieces[j], D::rook_delta.data(), moves + n);
        for (int j = 0; j < b_queens.count; ++j)
            n += capsDelta<true, 8>(boardArray.data(), b_queens.pieces[j], D::queen_delta.data(), moves + n);
        n += capsDelta<false, 8>(boardArray.data(), b_king.pieces[0], D::king_delta.data(), moves + n);
    }
    return n - startIndex;
}

int Board::gen_caps_and_promotions(Move* moves, int startIndex) {
    int n = gen_caps(moves, startIndex);
    if (toMove == 1) {
        for (int j = 0; j < w_pawns.count; ++j) {
            const int pawn = w_pawns.pieces[j];
            const int to = pawn + 16;
            if (boardArray[to] == 0 && rank(to) == 7)
                moves[startIndex + n++].move = Move::createMove(D::W_PAWN, pawn, to, 0, D::PROMOTION_QUEEN, 0);
        }
    } else {
        for (int j = 0; j < b_pawns.count; ++j) {
            const int pawn = b_pawns.pieces[j];
            const int to = pawn - 16;
            if (boardArray[to] == 0 && rank(to) == 0)
                moves[startIndex + n++].move = Move::createMove(D::B_PAWN, pawn, to, 0, D::PROMOTION_QUEEN, 0);
        }
    }
    return n;
}

// Castling needs the rights, the empty squares between king and rook, and king and start square
// not attacked; the target square is left to the legality test after the move. The king and rook
// must stand on their squares: rights read from a FEN may claim otherwise, and moving a piece
// that is not there would corrupt the lists.
int Board::gen_noncaps(Move* moves, int startIndex) {
    int n = startIndex;
    if (toMove == 1) {
        if (chess960) {
            n = static_cast<int>(genCastling960(moves + n) - moves);
        } else if (white_castle != 0 && boardArray[4] == D::W_KING) {
            if ((white_castle == 1 || white_castle == 3) && boardArray[7] == D::W_ROOK && boardArray[5] == 0 &&
                boardArray[6] == 0 && !isAttacked(4, -1) && !isAttacked(5, -1))
                moves[n++].move = Move::createMove(D::W_KING, 4, 6, 0, D::SHORT_CASTLE, 0);
            if ((white_castle == 2 || white_castle == 3) && boardArray[0] == D::W_ROOK && boardArray[3] == 0 &&
                boardArray[2] == 0 && boardArray[1] == 0 && !isAttacked(4, -1) && !isAttacked(3, -1))
                moves[n++].move = Move::createMove(D::W_KING, 4, 2, 0, D::LONG_CASTLE, 0);
        }
        for (int j = 0; j < w_pawns.count; ++j) {
            const int pawn = w_pawns.pieces[j];
            const int to = pawn + 16;
            if (boardArray[to] != 0) continue;
            if (rank(to) == 7) {
                for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
                    moves[n++].move = Move::createMove(D::W_PAWN, pawn, to, 0, type, 0);
            } else {
                moves[n++].move = Move::createMove(D::W_PAWN, pawn, to, 0, 0, 0);
                if (rank(pawn) == 1 && boardArray[pawn + 32] == 0)
                    moves[n++].move = Move::createMove(D::W_PAWN, pawn, pawn + 32, 0, 0, 0);
            }
        }
        for (int j = 0; j < w_knights.count; ++j)
            n += quietDelta<false, 8>(boardArray.data(), w_knights.pieces[j], D::knight_delta.data(), moves + n);
        for (int j = 0; j < w_bishops.count; ++j)
            n += quietDelta<true, 4>(boardArray.data(), w_bishops.pieces[j], D::bishop_delta.data(), moves + n);
        for (int j = 0; j < w_rooks.count; ++j)
            n += quietDelta<true, 4>(boardArray.data(), w_rooks.pieces[j], D::rook_delta.data(), moves + n);
        for (int j = 0; j < w_queens.count; ++j)
            n += quietDelta<true, 8>(boardArray.data(), w_queens.pieces[j], D::queen_delta.data(), moves + n);
        n += quietDelta<false, 8>(boardArray.data(), w_king.pieces[0], D::king_delta.data(), moves + n);
    } else {
        if (chess960) {
            n = static_cast<int>(genCastling960(moves + n) - moves);
        } else if (black_castle != 0 && boardArray[116] == D::B_KING) {
            if ((black_castle == 1 || black_castle == 3) && boardArray[119] == D::B_ROOK && boardArray[117] == 0 &&
                boardArray[118] == 0 && !isAttacked(116, 1) && !isAttacked(117, 1))
                moves[n++].move = Move::createMove(D::B_KING, 116, 118, 0, D::SHORT_CASTLE, 0);
            if ((black_castle == 2 || black_castle == 3) && boardArray[112] == D::B_ROOK && boardArray[115] == 0 &&
                boardArray[114] == 0 && boardArray[113] == 0 && !isAttacked(116, 1) && !isAttacked(115, 1))
                moves[n++].move = Move::createMove(D::B_KING, 116, 114, 0, D::LONG_CASTLE, 0);
        }
        for (int j = 0; j < b_pawns.count; ++j) {
            const int pawn = b_pawns.pieces[j];
            const int to = pawn - 16;
            if (boardArray[to] != 0) continue;
            if (rank(to) == 0) {
                for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
                    moves[n++].move = Move::createMove(D::B_PAWN, pawn, to, 0, type, 0);
            } else {
                moves[n++].move = Move::createMove(D::B_PAWN, pawn, to, 0, 0, 0);
                if (rank(pawn) == 6 && boardArray[pawn - 32] == 0)
                    moves[n++].move = Move::createMove(D::B_PAWN, pawn, pawn - 32, 0, 0, 0);
            }
        }
        for (int j = 0; j < b_knights.count; ++j)
            n += quietDelta<false, 8>(boardArray.data(), b_knights.pieces[j], D::knight_delta.data(), moves + n);
        for (int j = 0; j < b_bishops.count; ++j)
            n += quietDelta<true, 4>(boardArray.data(), b_bishops.pieces[j], D::bishop_delta.data(), moves + n);
        for (int j = 0; j < b_rooks.count; ++j)
            n += quietDelta<true, 4>(boardArray.data(), b_rooks.pieces[j], D::rook_delta.data(), moves + n);
        for (int j = 0; j < b_queens.count; ++j)
            n += quietDelta<true, 8>(boardArray.data(), b_queens.pieces[j], D::queen_delta.data(), moves + n);
        n += quietDelta<false, 8>(boardArray.data(), b_king.pieces[0], D::king_delta.data(), moves + n);
    }
    return n - startIndex;
}

// Quiet moves and captures of one piece in one walk of its rays: quiet moves at `quiet`, captures
// at `caps`, each in the order gen_noncaps_delta and gen_caps_delta give them.
template <bool Sliding, int Count>
inline void Board::genBothDelta(int index, const int* delta, Move*& quiet, int*& caps) const {
    const int* const b = boardArray.data();
    const int p = b[index];
    const int base = index | (p + 7) << 14;
    for (int j = 0; j < Count; ++j) {
        const int d = delta[j];
        int sq = index + d;
        if (!onBoard(sq)) continue;
        if (Sliding) {
            while (b[sq] == 0) {
                (quiet++)->move = base | sq << 7 | 7 << 18;
                sq += d;
                if (!onBoard(sq)) break;
            }
            if (!onBoard(sq)) continue;
        } else if (b[sq] == 0) {
            (quiet++)->move = base | sq << 7 | 7 << 18;
            continue;
        }
        const int t = b[sq];
        if (p * t < 0) *caps++ = base | sq << 7 | (t + 7) << 18;
    }
}

// gen_noncaps followed by gen_caps, in one pass over the pieces: the moves and their order are the
// same, quiet moves from startIndex and the captures after them. Returns both counts.
void Board::genAllPseudoLegal(Move* moves, int startIndex, int& quietCount, int& captureCount, bool inCheck) {
    int caps[256];
    int* c = caps;
    Move* q = moves + startIndex;
    const int* const b = boardArray.data();
    const int side = toMove;
    const int pawnCode = side == 1 ? D::W_PAWN : D::B_PAWN;
    const int forward = side == 1 ? 16 : -16;
    const int lastRank = side == 1 ? 7 : 0;
    const int startRank = side == 1 ? 1 : 6;

    // Castling, exactly as gen_noncaps; with the king on its square, `inCheck` is the attack test
    // of that square.
    if (chess960) {
        if (!inCheck) q = genCastling960(q);
    } else if (side == 1) {
        if (white_castle != 0 && b[4] == D::W_KING) {
            if ((white_castle == 1 || white_castle == 3) && b[7] == D::W_ROOK && b[5] == 0 && b[6] == 0 &&
                !inCheck && !isAttacked(5, -1))
                (q++)->move = Move::createMove(D::W_KING, 4, 6, 0, D::SHORT_CASTLE, 0);
            if ((white_castle == 2 || white_castle == 3) && b[0] == D::W_ROOK && b[3] == 0 && b[2] == 0 &&
                b[1] == 0 && !inCheck && !isAttacked(3, -1))
                (q++)->move = Move::createMove(D::W_KING, 4, 2, 0, D::LONG_CASTLE, 0);
        }
    } else {
        if (black_castle != 0 && b[116] == D::B_KING) {
            if ((black_castle == 1 || black_castle == 3) && b[119] == D::B_ROOK && b[117] == 0 && b[118] == 0 &&
                !inCheck && !isAttacked(117, 1))
                (q++)->move = Move::createMove(D::B_KING, 116, 118, 0, D::SHORT_CASTLE, 0);
            if ((black_castle == 2 || black_castle == 3) && b[112] == D::B_ROOK && b[115] == 0 && b[114] == 0 &&
                b[113] == 0 && !inCheck && !isAttacked(115, 1))
                (q++)->move = Move::createMove(D::B_KING, 116, 114, 0, D::LONG_CASTLE, 0);
        }
    }

    // Pawns in list order: the pushes of gen_noncaps, the captures of gen_caps (+17 before +15
    // for White, -17 before -15 for Black).
    const PieceList& pawns = side == 1 ? w_pawns : b_pawns;
    for (int j = 0; j < pawns.count; ++j) {
        const int pawn = pawns.pieces[j];
        const int to = pawn + forward;
        if (b[to] == 0) {
            if (rank(to) == lastRank) {
                for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
                    (q++)->move = Move::createMove(pawnCode, pawn, to, 0, type, 0);
            } else {
                (q++)->move = Move::createMove(pawnCode, pawn, to, 0, 0, 0);
                if (rank(pawn) == startRank && b[to + forward] == 0)
                    (q++)->move = Move::createMove(pawnCode, pawn, to + forward, 0, 0, 0);
            }
        }
        for (const int target : {to + side, to - side}) {
            if (!onBoard(target) || b[target] * side >= 0) continue;
            const int t = b[target];
            if (rank(target) == lastRank) {
                for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
                    *c++ = Move::createMove(pawnCode, pawn, target, t, type, 0);
            } else {
                *c++ = Move::createMove(pawnCode, pawn, target, t, 0, 0);
            }
        }
    }
    // En passant, exactly as gen_caps.
    if (side == 1) {
        if (enPassant != -1 && rank(enPassant) == 5 && enPassantPawnThere(enPassant)) {
            if (b[enPassant - 17] == D::W_PAWN)
                *c++ = Move::createMove(D::W_PAWN, enPassant - 17, enPassant, D::B_PAWN, 3, 0);
            if (b[enPassant - 15] == D::W_PAWN)
                *c++ = Move::createMove(D::W_PAWN, enPassant - 15, enPassant, D::B_PAWN, 3, 0);
        }
    } else {
        if (enPassant != -1 && rank(enPassant) == 2 && enPassantPawnThere(enPassant)) {
            if (b[enPassant + 17] == D::B_PAWN)
                *c++ = Move::createMove(D::B_PAWN, enPassant + 17, enPassant, D::W_PAWN, 3, 0);
            if (b[enPassant + 15] == D::B_PAWN)
                *c++ = Move::createMove(D::B_PAWN, enPassant + 15, enPassant, D::W_PAWN, 3, 0);
        }
    }

    const PieceList& knights = side == 1 ? w_knights : b_knights;
    for (int j = 0; j < knights.count; ++j) genBothDelta<false, 8>(knights.pieces[j], D::knight_delta.data(), q, c);
    const PieceList& bishops = side == 1 ? w_bishops : b_bishops;
    for (int j = 0; j < bishops.count; ++j) genBothDelta<true, 4>(bishops.pieces[j], D::bishop_delta.data(), q, c);
    const PieceList& rooks = side == 1 ? w_rooks : b_rooks;
    for (int j = 0; j < rooks.count; ++j) genBothDelta<true, 4>(rooks.pieces[j], D::rook_delta.data(), q, c);
    const PieceList& queens = side == 1 ? w_queens : b_queens;
    for (int j = 0; j < queens.count; ++j) genBothDelta<true, 8>(queens.pieces[j], D::queen_delta.data(), q, c);
    genBothDelta<false, 8>((side == 1 ? w_king : b_king).pieces[0], D::king_delta.data(), q, c);

    quietCount = static_cast<int>(q - (moves + startIndex));
    captureCount = static_cast<int>(c - caps);
    for (int j = 0; j < captureCount; ++j) (q++)->move = caps[j];
}

// The legal moves are the generated moves after which the mover's king is not attacked, in
// generated order, packed from startIndex; the rest of the range is cleared to 0.
//
// Legality as if every move were made and taken back, and the piece lists left exactly as that
// would leave them: taking back a capture re-adds the captured piece at the end of its list, an en
// passant the captured pawn, a promotion the pawn, and that order feeds every later generation.
// Moves out of check and en passant are tried on the board; castling is tested with king and rook
// set on their new squares. A king step is legal when its target is not attacked with the king
// lifted off its square. Any other move can expose the king only by leaving the line between the
// king and an enemy slider, so it is legal unless its piece is pinned and steps off the pin line.
// Those moves are not made; their list bookkeeping is replayed in generated order instead.
int Board::gen_allLegalMoves(Move* moves, int startIndex) {
    const int side = toMove;
    const int king = side == 1 ? w_king.pieces[0] : b_king.pieces[0];
    const bool inCheck = isAttacked(king, -side);
    int q = 0;
    int c = 0;
    genAllPseudoLegal(moves, startIndex, q, c, inCheck);
    const int end = startIndex + q + c;
    int k = 0;

    if (inCheck) {
        for (int j = startIndex; j < end; ++j) {
            const int m = moves[j].move;
            moves[j].move = 0;
            if (legalByTrying(m, king)) moves[startIndex + k++].move = m;
        }
        return k;
    }

    // Pins: an own piece alone between the king and an enemy slider that sees along that line.
    int pinnedSquares[8];
    int pinSteps[8];
    int pins = 0;
    const PieceList* const sliders[3] = {side == 1 ? &b_bishops : &w_bishops, side == 1 ? &b_rooks : &w_rooks,
                                         side == 1 ? &b_queens : &w_queens};
    for (int kind = 0; kind < 3; ++kind) {
        const PieceList& list = *sliders[kind];
        for (int j = 0; j < list.count; ++j) {
            const int from = list.pieces[j];
            const int code = attackCode(king, from);
            const bool sees = kind == 0 ? (code >= D::ATTACK_KQB_WP && code <= D::ATTACK_QB)
                              : kind == 1 ? (code == D::ATTACK_KQR || code == D::ATTACK_QR)
                                          : (code >= D::ATTACK_KQR && code <= D::ATTACK_QB);
            if (!sees) continue;
            const int step = D::DELTA_ARRAY[from - king + 128];  // from the king toward the slider
            int blocker = -1;
            bool pinned = true;
            for (int sq = king + step; sq != from; sq += step) {
                const int p = boardArray[sq];
                if (p == 0) continue;
                if (blocker != -1 || p * side < 0) {
                    pinned = false;
                    break;
                }
                blocker = sq;
            }
            if (pinned && blocker != -1 && pins < 8) {
                pinnedSquares[pins] = blocker;
                pinSteps[pins] = step;
                ++pins;
            }
        }
    }

    const int kingCode = side == 1 ? D::W_KING : D::B_KING;
    Move* out = moves + startIndex;  // the next slot for a legal move
    PieceList& ownPawns = side == 1 ? w_pawns : b_pawns;
    for (int j = startIndex; j < end; ++j) {
        const int m = moves[j].move;
        moves[j].move = 0;
        const int from = Move::fromIndex(m);
        const int to = Move::toIndex(m);
        const int type = Move::moveType(m);
        bool legal = true;
        if (type == D::EN_PASSANT_CAPTURE) {
            if (legalByTrying(m, king)) (out++)->move = m;
            continue;
        }
        if (type == D::SHORT_CASTLE || type == D::LONG_CASTLE) {
            if (chess960) {  // generated only when legal
                (out++)->move = m;
                continue;
            }
            // King and rook on their new squares, as after the move; castling takes nothing and
            // leaves every list as it was, and the attack test reads only the enemy's lists.
            const int rookFrom = type == D::SHORT_CASTLE ? from + 3 : from - 4;
            const int rookTo = type == D::SHORT_CASTLE ? from + 1 : from - 1;
            const int rook = boardArray[rookFrom];
            boardArray[from] = 0;
            boardArray[rookFrom] = 0;
            boardArray[rookTo] = rook;
            boardArray[to] = kingCode;
            legal = !isAttacked(to, -side);
            boardArray[to] = 0;
            boardArray[rookTo] = 0;
            boardArray[rookFrom] = rook;
            boardArray[from] = kingCode;
            if (legal) (out++)->move = m;
            continue;
        }
        if (from == king) {
            // The captured piece on the target neither attacks its own square nor blocks a line to it.
            boardArray[from] = 0;
            legal = !isAttacked(to, -side);
            boardArray[from] = kingCode;
        } else {
            for (int p = 0; p < pins; ++p) {
                if (pinnedSquares[p] != from) continue;
                const int code = attackCode(to, king);
                legal = code >= D::ATTACK_KQR && code <= D::ATTACK_QB && D::DELTA_ARRAY[to - king + 128] == pinSteps[p];
                break;
            }
        }
        // What making and taking back the move does to the lists.
        const int captured = Move::capture(m);
        if (captured != 0) {
            if (captured == D::W_KING || captured == D::B_KING) reportKingCapture(captured);
            else cycleToEnd(listFor(captured), to);
        }
        if (type >= D::PROMOTION_QUEEN) cycleToEnd(ownPawns, from);
        if (legal) (out++)->move = m;
    }
    return static_cast<int>(out - (moves + startIndex));
}

// ---------------------------------------------------------------------------------------------
// Validators for moves from the hash table and the killer slots

namespace {

// The castling conditions of both validators; `side` is the side to move. The king's target is
// tested too: a Chess960 castling move (the king takes its rook) shares the type but must not be
// made the standard way.
bool castleAllowed(const Board& b, int side, int type, int to) {
    const int rights = side == 1 ? b.white_castle : b.black_castle;
    const int base = side == 1 ? 0 : 112;
    const int king = side == 1 ? D::W_KING : D::B_KING;
    const int rook = side == 1 ? D::W_ROOK : D::B_ROOK;
    if (b.boardArray[base + 4] != king || to != base + (type == D::SHORT_CASTLE ? 6 : 2)) return false;
    if (type == D::SHORT_CASTLE) {
        if (rights != 1 && rights != 3) return false;
        if (b.boardArray[base + 7] != rook) return false;
        if (b.boardArray[base + 5] != 0 || b.boardArray[base + 6] != 0) return false;
        return !b.isAttacked(base + 4, -side) && !b.isAttacked(base + 5, -side) && !b.isAttacked(base + 6, -side);
    }
    if (rights != 2 && rights != 3) return false;
    if (b.boardArray[base] != rook) return false;
    if (b.boardArray[base + 3] != 0 || b.boardArray[base + 2] != 0 || b.boardArray[base + 1] != 0) return false;
    return !b.isAttacked(base + 4, -side) && !b.isAttacked(base + 3, -side) && !b.isAttacked(base + 2, -side);
}

// Every square strictly between `from` and `to` on their line is empty.
bool pathClear(const Board& b, int from, int to) {
    const int step = D::DELTA_ARRAY[to - from + 128];
    if (step == 0) return false;
    for (int sq = from + step; sq != to; sq += step)
        if (b.boardArray[sq] != 0) return false;
    return true;
}

}  // namespace

bool Board::validateHashMove(int move) {
    if (move == 0) return false;
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int p = Move::pieceMoving(move);
    const int cap = Move::capture(move);
    const int type = Move::moveType(move);
    const int code = D::ATTACK_ARRAY[to - from + 128];
    if (boardArray[from] != p || code == 0) return false;

    const int kind = toMove == 1 ? p : -p;  // the piece's kind when it belongs to the side to move
    if (kind < 0) return false;
    switch (kind) {
        case 2: if (code < 1 || code > 5) return false; break;
        case 3: if (code != 1 && code != 2) return false; break;
        case 4: if (code < 3 || code > 5) return false; break;
        case 5: if (code != 6) return false; break;
        default: break;
    }

    if (kind != 6) {
        if (type == D::SHORT_CASTLE || type == D::LONG_CASTLE)
            return chess960 ? castle960Legal(move) : castleAllowed(*this, toMove, type, to);
        if (!pathClear(*this, from, to)) return false;
        return boardArray[to] == cap;
    }

    if (type == D::EN_PASSANT_CAPTURE && to == enPassant) return enPassantPawnThere(enPassant);
    if (toMove == 1) {
        if (cap != 0)
            return code == D::ATTACK_KQB_WP && (to == from + 15 || to == from + 17) && boardArray[to] == cap;
        if (to == from + 16 && boardArray[to] == 0) return true;
        return rank(from) == 1 && to == from + 32 && boardArray[from + 16] == 0 && boardArray[to] == 0;
    }
    if (cap != 0) return code == D::ATTACK_KQB_BP && (to == from - 15 || to == from - 17) && boardArray[to] == cap;
    if (to == from - 16 && boardArray[to] == 0) return true;
    return rank(from) == 6 && to == from - 32 && boardArray[from - 16] == 0 && boardArray[to] == 0;
}

bool Board::validateKiller(int move) {
    if (move == 0) return false;
    const int from = Move::fromIndex(move);
    const int to = Move::toIndex(move);
    const int p = Move::pieceMoving(move);
    const int type = Move::moveType(move);
    if (boardArray[from] != p) return false;
    // A Chess960 castling move ends on its own rook.
    if (boardArray[to] != 0)
        return chess960 && (type == D::SHORT_CASTLE || type == D::LONG_CASTLE) && castle960Legal(move);
    if (toMove == 1 ? p < 0 : p > 0) return false;

    if (p == D::W_PAWN) {
        if (to == from + 16) return true;
        return rank(from) == 1 && to == from + 32 && boardArray[from + 16] == 0;
    }
    if (p == D::B_PAWN) {
        if (to == from - 16) return true;
        return rank(from) == 6 && to == from - 32 && boardArray[from - 16] == 0;
    }
    if (type == D::SHORT_CASTLE || type == D::LONG_CASTLE) return !chess960 && castleAllowed(*this, toMove, type, to);
    return pathClear(*this, from, to);
}
// ---------------------------------------------------------------------------------------------
// Check evasions

int Board::gen_checkEvasions(Move* moves, int startIndex) {
    const int s = toMove;
    const int k = s == 1 ? w_king.pieces[0] : b_king.pieces[0];
    const int kc = s == 1 ? D::W_KING : D::B_KING;
    const int n = getAttackers(tempArray.data(), k, -s);
    if (n == 0) return 0;

    const int a = tempArray[0];
    const int step = D::DELTA_ARRAY[k - a + 128];
    int w = startIndex;

    // King moves, attacked targets included; never castling.
    for (const int d : D::king_delta) {
        const int to = k + d;
        if (!onBoard(to)) continue;
        const int t = boardArray[to];
        if (t * kc <= 0) moves[w++].move = k | to << 7 | (kc + 7) << 14 | (t + 7) << 18;
    }
    if (n > 1) return w - startIndex;  // double check: only the king can move

    w = getAttackingMoves(moves, a, s, w);
    const int checker = boardArray[a];
    if (checker == D::W_PAWN || checker == D::B_PAWN || checker == D::W_KNIGHT || checker == D::B_KNIGHT)
        return w - startIndex;

    // Blocks, from the checker toward the king.
    for (int q = a + step; onBoard(q) && boardArray[q] != kc; q += step) w = getInterveneMoves(moves, q, s, w);
    return w - startIndex;
}

int Board::getAttackingMoves(Move* moves, int square, int side, int startIndex) {
    const int x = square;
    const int t = boardArray[x];
    int w = startIndex;
    const int pawn = side == 1 ? D::W_PAWN : D::B_PAWN;
    const int promotionRank = side == 1 ? 7 : 0;
    for (const int from : side == 1 ? std::array<int, 2>{x - 17, x - 15} : std::array<int, 2>{x + 17, x + 15}) {
        if (!onBoard(from) || boardArray[from] != pawn) continue;
        if (rank(x) == promotionRank) {
            for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
                moves[w++].move = Move::createMove(pawn, from, x, t, type, 0);
        } else {
            moves[w++].move = Move::createMove(pawn, from, x, t, 0, 0);
        }
    }
    if (enPassant != -1 && enPassantPawnThere(enPassant)) {
        if (side == 1 && rank(enPassant) == 5 && enPassant == x + 16) {
            if (boardArray[enPassant - 17] == D::W_PAWN)
                moves[w++].move = Move::createMove(D::W_PAWN, enPassant - 17, enPassant, D::B_PAWN, 3, 0);
            if (boardArray[enPassant - 15] == D::W_PAWN)
                moves[w++].move = Move::createMove(D::W_PAWN, enPassant - 15, enPassant, D::B_PAWN, 3, 0);
        } else if (side == -1 && rank(enPassant) == 2 && enPassant == x - 16) {
            if (boardArray[enPassant + 17] == D::B_PAWN)
                moves[w++].move = Move::createMove(D::B_PAWN, enPassant + 17, enPassant, D::W_PAWN, 3, 0);
            if (boardArray[enPassant + 15] == D::B_PAWN)
                moves[w++].move = Move::createMove(D::B_PAWN, enPassant + 15, enPassant, D::W_PAWN, 3, 0);
        }
    }

    const PieceList& knights = side == 1 ? w_knights : b_knights;
    for (int j = 0; j < knights.count; ++j) {
        const int y = knights.pieces[j];
        if (attackCode(x, y) == D::ATTACK_N) moves[w++].move = Move::createMove(boardArray[y], y, x, t, 0, 0);
    }
    const PieceList& bishops = side == 1 ? w_bishops : b_bishops;
    for (int j = 0; j < bishops.count; ++j) {
        const int y = bishops.pieces[j];
        const int code = attackCode(x, y);
        if (code >= D::ATTACK_KQB_WP && code <= D::ATTACK_QB && traverseDelta(y, x))
            moves[w++].move = Move::createMove(boardArray[y], y, x, t, 0, 0);
    }
    const PieceList& rooks = side == 1 ? w_rooks : b_rooks;
    for (int j = 0; j < rooks.count; ++j) {
        const int y = rooks.pieces[j];
        const int code = attackCode(x, y);
        if ((code == D::ATTACK_KQR || code == D::ATTACK_QR) && traverseDelta(y, x))
            moves[w++].move = Move::createMove(boardArray[y], y, x, t, 0, 0);
    }
    const PieceList& queens = side == 1 ? w_queens : b_queens;
    for (int j = 0; j < queens.count; ++j) {
        const int y = queens.pieces[j];
        const int code = attackCode(x, y);
        if (code >= D::ATTACK_KQR && code <= D::ATTACK_QB && traverseDelta(y, x))
            moves[w++].move = Move::createMove(boardArray[y], y, x, t, 0, 0);
    }
    return w;
}

int Board::getInterveneMoves(Move* moves, int square, int side, int startIndex) {
    const int x = square;
    int w = startIndex;
    const PieceList& pawns = side == 1 ? w_pawns : b_pawns;
    const int pawnCode = side == 1 ? D::W_PAWN : D::B_PAWN;
    const int promotionRank = side == 1 ? 7 : 0;
    for (int j = 0; j < pawns.count; ++j) {
        const int pawn = pawns.pieces[j];
        if (file(pawn) != file(x)) continue;
        const int ahead = side == 1 ? x - pawn : pawn - x;
        bool step = false;
        if (ahead == 16) step = true;
        else if (ahead == 32 && rank(pawn) == (side == 1 ? 1 : 6) && boardArray[(pawn + x) / 2] == 0) step = true;
        if (!step) continue;
        if (rank(x) == promotionRank) {
            for (int type = D::PROMOTION_QUEEN; type <= D::PROMOTION_KNIGHT; ++type)
                moves[w++].move = Move::createMove(pawnCode, pawn, x, 0, type, 0);
        } else {
            moves[w++].move = Move::createMove(pawnCode, pawn, x, 0, 0, 0);
        }
    }

    const PieceList& knights = side == 1 ? w_knights : b_knights;
    for (int j = 0; j < knights.count; ++j) {
        const int y = knights.pieces[j];
        if (attackCode(x, y) == D::ATTACK_N) moves[w++].move = Move::createMove(boardArray[y], y, x, 0, 0, 0);
    }
    const PieceList& bishops = side == 1 ? w_bishops : b_bishops;
    for (int j = 0; j < bishops.count; ++j) {
        const int y = bishops.pieces[j];
        const int code = attackCode(x, y);
        if (code >= D::ATTACK_KQB_WP && code <= D::ATTACK_QB && traverseDelta(y, x))
            moves[w++].move = Move::createMove(boardArray[y], y, x, 0, 0, 0);
    }
    const PieceList& rooks = side == 1 ? w_rooks : b_rooks;
    for (int j = 0; j < rooks.count; ++j) {
        const int y = rooks.pieces[j];
        const int code = attackCode(x, y);
        if ((code == D::ATTACK_KQR || code == D::ATTACK_QR) && traverseDelta(y, x))
            moves[w++].move = Move::createMove(boardArray[y], y, x, 0, 0, 0);
    }
    const PieceList& queens = side == 1 ? w_queens : b_queens;
    for (int j = 0; j < queens.count; ++j) {
        const int y = queens.pieces[j];
        const int code = attackCode(x, y);
        if (code >= D::ATTACK_KQR && code <= D::ATTACK_QB && traverseDelta(y, x))
            moves[w++].move = Move::createMove(boardArray[y], y, x, 0, 0, 0);
    }
    return w;
}
