#include "board/Board.h"

#include <iostream>
#include <vector>

#include "def/Text.h"
#include "transtable/Zobrist.h"

namespace {

using D = Definitions;

using board_detail::onBoard;

const char* const PIECE_LETTERS = "pnbrqk.KQRBNP";  // indexed by code + 6

// The piece code of a FEN placement letter, 0 for anything else.
constexpr int pieceOfLetter(char c) {
    switch (c) {
        case 'K': return D::W_KING;
        case 'Q': return D::W_QUEEN;
        case 'R': return D::W_ROOK;
        case 'B': return D::W_BISHOP;
        case 'N': return D::W_KNIGHT;
        case 'P': return D::W_PAWN;
        case 'k': return D::B_KING;
        case 'q': return D::B_QUEEN;
        case 'r': return D::B_ROOK;
        case 'b': return D::B_BISHOP;
        case 'n': return D::B_KNIGHT;
        case 'p': return D::B_PAWN;
        default: return 0;
    }
}

bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A FEN read into a scratch position: nothing of the board changes until the whole text is known
// to be good. Fields the text leaves out are marked absent and keep the board's values.
struct ParsedFen {
    std::array<int, 128> squares{};
    bool hasSide = false, hasEnPassant = false, hasFifty = false, hasFull = false;
    int toMove = 1;
    int whiteCastle = 0;
    int blackCastle = 0;
    // Chess960: the rook square of each right read, by colour index and wing, and whether the
    // field named its rooks by file letters alone.
    std::array<std::array<int, 2>, 2> castleRooks{{{7, 0}, {119, 112}}};
    bool fileLetters = false;
    int enPassant = -1;
    int movesFifty = 0;
    int movesFull = 0;
};

// Whether `square` is attacked by `side` on a bare square array, by looking outward from it: the
// scratch position of a FEN has no piece lists yet for forEachAttacker to walk.
bool attackedOn(const std::array<int, 128>& squares, int square, int side) {
    const int pawn = side == 1 ? D::W_PAWN : D::B_PAWN;
    for (const int from : side == 1 ? std::array<int, 2>{square - 17, square - 15}
                                    : std::array<int, 2>{square + 17, square + 15})
        if (onBoard(from) && squares[from] == pawn) return true;
    for (const int d : D::knight_delta)
        if (onBoard(square + d) && squares[square + d] == side * D::W_KNIGHT) return true;
    for (const int d : D::king_delta)
        if (onBoard(square + d) && squares[square + d] == side * D::W_KING) return true;
    for (int j = 0; j < 8; ++j) {
        const int d = D::queen_delta[j];
        const int slider = j < 4 ? side * D::W_BISHOP : side * D::W_ROOK;
        int sq = square + d;
        while (onBoard(sq) && squares[sq] == 0) sq += d;
        if (onBoard(sq) && (squares[sq] == slider || squares[sq] == side * D::W_QUEEN)) return true;
    }
    return false;
}

// The file of the king of `colour` (0 white) on its first rank, or -1.
int backRankKingFile(const std::array<int, 128>& squares, int colour) {
    const int base = colour == 0 ? 0 : 112;
    for (int f = 0; f < 8; ++f)
        if (squares[base + f] == (colour == 0 ? D::W_KING : D::B_KING)) return f;
    return -1;
}

// The file of the outermost rook of `colour` on the given side (wing 0: toward h) of a king on
// `kingFile` of its first rank, or -1.
int outermostRookFile(const std::array<int, 128>& squares, int colour, int kingFile, int wing) {
    const int base = colour == 0 ? 0 : 112;
    const int rook = colour == 0 ? D::W_ROOK : D::B_ROOK;
    if (wing == 0) {
        for (int f = 7; f > kingFile; --f)
            if (squares[base + f] == rook) return f;
    } else {
        for (int f = 0; f < kingFile; ++f)
            if (squares[base + f] == rook) return f;
    }
    return -1;
}

// The Chess960 castling field: K and Q (k and q) name the outermost rook on that side of the king,
// a file letter the rook on that file; the side of the king a rook stands on gives the wing.
// Letters that name no rook of their colour on the king's first rank are dropped.
void parseCastling960(const std::string& field, ParsedFen& fen) {
    bool standardLetters = false;
    bool fileLetters = false;
    for (const char c : field) {
        const bool white = c >= 'A' && c <= 'Z';
        const char upper = white ? c : static_cast<char>(c - 'a' + 'A');
        if (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H')) continue;
        const int colour = white ? 0 : 1;
        const int base = colour == 0 ? 0 : 112;
        const int kingFile = backRankKingFile(fen.squares, colour);
        if (kingFile < 0) continue;
        int rookFile = -1;
        if (upper == 'K' || upper == 'Q') {
            standardLetters = true;
            rookFile = outermostRookFile(fen.squares, colour, kingFile, upper == 'K' ? 0 : 1);
        } else {
            fileLetters = true;
            const int f = upper - 'A';
            if (f != kingFile && fen.squares[base + f] == (colour == 0 ? D::W_ROOK : D::B_ROOK)) rookFile = f;
        }
        if (rookFile < 0) continue;
        const int wing = rookFile > kingFile ? 0 : 1;
        int& rights = colour == 0 ? fen.whiteCastle : fen.blackCastle;
        rights |= wing == 0 ? D::CASTLE_SHORT : D::CASTLE_LONG;
        fen.castleRooks[colour][wing] = base + rookFile;
    }
    // X-FEN writes a file letter only beside KQkq letters, where the outermost rook is not the one.
    fen.fileLetters = fileLetters && !standardLetters;
}

// The placement field, rank 8 first: every rank must have exactly eight squares, each side one
// king, and no kind of piece more than a piece list holds, promotions included.
void parsePlacement(const std::string& field, ParsedFen& fen) {
    int rank = 7;
    int fileIndex = 0;
    std::array<int, 13> counts{};
    for (char c : field) {
        if (c == '/') {
            if (fileIndex != 8) throw FenError("rank " + std::to_string(rank + 1) + " does not have eight squares");
            if (rank == 0) throw FenError("more than eight ranks");
            --rank;
            fileIndex = 0;
        } else if (c >= '1' && c <= '8') {
            fileIndex += c - '0';
            if (fileIndex > 8) throw FenError("rank " + std::to_string(rank + 1) + " has more than eight squares");
        } else if (const int piece = pieceOfLetter(c); piece != 0) {
            if (fileIndex >= 8) throw FenError("rank " + std::to_string(rank + 1) + " has more than eight squares");
            if ((piece == D::W_PAWN || piece == D::B_PAWN) && (rank == 0 || rank == 7))
                throw FenError("a pawn on the first or eighth rank");
            if (++counts[piece + 6] > Board::PIECE_LIST_SIZE)
                throw FenError(std::string("more than ten pieces of the kind '") + c + "'");
            fen.squares[rank * 16 + fileIndex] = piece;
            ++fileIndex;
        } else {
            throw FenError(std::string("unknown placement character '") + c + "'");
        }
    }
    if (rank != 0 || fileIndex != 8) throw FenError("the placement does not cover eight ranks of eight squares");
    // Every promotion adds a piece to a list: a pawn must not be able to make an eleventh.
    for (const int side : {1, -1})
        for (const int kind : {D::W_QUEEN, D::W_ROOK, D::W_BISHOP, D::W_KNIGHT})
            if (counts[side * kind + 6] + counts[side * D::W_PAWN + 6] > Board::PIECE_LIST_SIZE)
                throw FenError(std::string("a promotion could make more than ten pieces of the kind '") +
                               PIECE_LETTERS[side * kind + 6] + "'");
    if (counts[D::W_KING + 6] != 1) throw FenError("white does not have exactly one king");
    if (counts[D::B_KING + 6] != 1) throw FenError("black does not have exactly one king");
}

ParsedFen parseFen(const std::string& rawText, int previousToMove, bool chess960) {
    // Leading and trailing characters up to the space are not part of the text. The trimmed text
    // cannot end in a space, so split keeps every empty field, and an empty text has none.
    const std::vector<std::string> fields = Text::split(Text::trim(rawText));

    ParsedFen fen;
    if (fields.empty()) throw FenError("empty position text");
    if (fields.size() > 6) throw FenError("text after the full-move number: \"" + fields[6] + "\"");
    for (const std::string& field : fields)
        if (field.empty()) throw FenError("fields must be separated by single spaces");

    parsePlacement(fields[0], fen);

    // Side to move: "w" is white, anything else black.
    if (fields.size() > 1) {
        fen.hasSide = true;
        fen.toMove = fields[1] == "w" ? 1 : -1;
    }

    // Castling letters, expected in the order K Q k q; anything else (the dash) is ignored.
    if (fields.size() > 2 && chess960) {
        parseCastling960(fields[2], fen);
    } else if (fields.size() > 2) {
        for (char c : fields[2]) {
            if (c == 'K') fen.whiteCastle = 1;
            else if (c == 'Q') fen.whiteCastle = fen.whiteCastle == 1 ? 3 : 2;
            else if (c == 'k') fen.blackCastle = 1;
            else if (c == 'q') fen.blackCastle = fen.blackCastle == 1 ? 3 : 2;
        }
    }

    // En passant: "-" or a file letter followed by the rank digit 3 or 6.
    if (fields.size() > 3) {
        fen.hasEnPassant = true;
        const std::string& ep = fields[3];
        if (ep == "-") {
            fen.enPassant = -1;
        } else if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && (ep[1] == '3' || ep[1] == '6')) {
            fen.enPassant = (ep[0] - 'a') + (ep[1] == '3' ? 32 : 80);
        } else {
            throw FenError("bad en-passant square \"" + ep + "\"");
        }
    }

    // The half-move clock has one or two digits; the full-move number is the rest of the text.
    if (fields.size() > 4) {
        const std::string& fifty = fields[4];
        if (!allDigits(fifty) || fifty.size() > 2) throw FenError("bad half-move clock \"" + fifty + "\"");
        fen.hasFifty = true;
        fen.movesFifty = std::stoi(fifty);
    }
    if (fields.size() > 5) {
        const std::string& full = fields[5];
        if (!allDigits(full) || full.size() > 9) throw FenError("bad full-move number \"" + full + "\"");
        fen.hasFull = true;
        fen.movesFull = std::stoi(full);
    }
    // The side that has just moved must not be in check: the king could be captured, and the
    // piece lists do not survive a captured king.
    const int side = fen.hasSide ? fen.toMove : previousToMove;
    int kingSquare = 0;
    for (int sq = 0; sq < 128; ++sq)
        if (fen.squares[sq] == -side * D::W_KING) kingSquare = sq;
    if (attackedOn(fen.squares, kingSquare, side))
        throw FenError(std::string("the side not to move (") + (side == 1 ? "black" : "white") + ") is in check");
    return fen;
}

}  // namespace

void Board::reportKingCapture(int king) {
    std::cout << (king == D::W_KING ? "WKING was capture" : "BKING was capture") << std::endl;
}

// ---------------------------------------------------------------------------------------------
// Construction

Board::Board() {
    castleRightSquare = board_detail::CASTLE_CORNER;
    bindLists();
}

Board::Board(const Board& other)
    : boardArray(other.boardArray),
      zobristKey(other.zobristKey),
      pawnZobristKey(other.pawnZobristKey),
      boardArrayUnique(other.boardArrayUnique),
      toMove(other.toMove),
      enPassant(other.enPassant),
      white_castle(other.white_castle),
      black_castle(other.black_castle),
      movesFifty(other.movesFifty),
      movesFull(other.movesFull),
      history(other.history),
      captureHistory(other.captureHistory),
      zobristHistory(other.zobristHistory),
      pawnZobristHistory(other.pawnZobristHistory),
      historyIndex(other.historyIndex),
      tempArray(other.tempArray),
      w_pawns(other.w_pawns),
      b_pawns(other.b_pawns),
      w_knights(other.w_knights),
      b_knights(other.b_knights),
      w_bishops(other.w_bishops),
      b_bishops(other.b_bishops),
      w_rooks(other.w_rooks),
      b_rooks(other.b_rooks),
      w_queens(other.w_queens),
      b_queens(other.b_queens),
      w_king(other.w_king),
      b_king(other.b_king),
      chess960(other.chess960),
      castleRookSquare(other.castleRookSquare),
      castleRightSquare(other.castleRightSquare),
      fileLetterCastling(other.fileLetterCastling) {
    bindLists();
}

Board& Board::operator=(const Board& other) {
    if (this == &other) return *this;
    boardArray = other.boardArray;
    zobristKey = other.zobristKey;
    pawnZobristKey = other.pawnZobristKey;
    boardArrayUnique = other.boardArrayUnique;
    toMove = other.toMove;
    enPassant = other.enPassant;
    white_castle = other.white_castle;
    black_castle = other.black_castle;
    movesFifty = other.movesFifty;
    movesFull = other.movesFull;
    history = other.history;
    captureHistory = other.captureHistory;
    zobristHistory = other.zobristHistory;
    pawnZobristHistory = other.pawnZobristHistory;
    historyIndex = other.historyIndex;
    tempArray = other.tempArray;
    for (int code = -6; code <= 6; ++code) {
        if (code == 0) continue;
        listFor(code).pieces = const_cast<Board&>(other).listFor(code).pieces;
        listFor(code).count = const_cast<Board&>(other).listFor(code).count;
    }
    chess960 = other.chess960;
    castleRookSquare = other.castleRookSquare;
    castleRightSquare = other.castleRightSquare;
    fileLetterCastling = other.fileLetterCastling;
    bindLists();
    return *this;
}

void Board::bindLists() {
    for (int code = -6; code <= 6; ++code)
        if (code != 0) listFor(code).owner = this;
}

// ---------------------------------------------------------------------------------------------
// FEN

void Board::inputFen(const std::string& fen) {
    const ParsedFen parsed = parseFen(fen, toMove, chess960);

    historyIndex = 0;
    boardArray = parsed.squares;
    boardArrayUnique.fill(-1);
    for (int code = -6; code <= 6; ++code) {
        if (code == 0) continue;
        PieceList& list = listFor(code);
        list.pieces.fill(0);
        list.count = 0;
    }
    // Lists are filled in reading order: a8 to h8, then a7 to h7, down to h1.
    for (int rank = 7; rank >= 0; --rank)
        for (int f = 0; f < 8; ++f) {
            const int sq = rank * 16 + f;
            if (boardArray[sq] != 0) listFor(boardArray[sq]).addPiece(sq);
        }
    white_castle = parsed.whiteCastle;
    black_castle = parsed.blackCastle;
    castleRookSquare = parsed.castleRooks;
    fileLetterCastling = parsed.fileLetters;
    if (chess960) {
        castleRightSquare.fill(false);
        for (int c = 0; c < 2; ++c)
            for (int wing = 0; wing < 2; ++wing)
                if (((c == 0 ? white_castle : black_castle) & (wing == 0 ? D::CASTLE_SHORT : D::CASTLE_LONG)) != 0)
                    castleRightSquare[castleRookSquare[c][wing]] = true;
    } else {
        castleRightSquare = board_detail::CASTLE_CORNER;
    }
    if (parsed.hasSide) toMove = parsed.toMove;
    if (parsed.hasEnPassant) enPassant = parsed.enPassant;
    if (parsed.hasFifty) movesFifty = parsed.movesFifty;
    if (parsed.hasFull) movesFull = parsed.movesFull;

    zobristKey = Zobrist::getZobristKey(*this);
    pawnZobristKey = Zobrist::getPawnZobristKey(*this);
}

std::string Board::getFen() const {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const int p = boardArray[rank * 16 + f];
            if (p == 0 || p < -6 || p > 6) {
                ++empty;
                continue;
            }
            if (empty > 0) fen += std::to_string(empty);
            empty = 0;
            fen += PIECE_LETTERS[p + 6];
        }
        if (empty > 0) fen += std::to_string(empty);
        if (rank > 0) fen += '/';
    }
    fen += toMove == 1 ? " w " : " b ";
    if (white_castle == 0 && black_castle == 0) {
        fen += '-';
    } else if (chess960) {
        fen += castlingField960();
    } else {
        static const char* const WHITE_PART[] = {"", "K", "Q", "KQ"};
        static const char* const BLACK_PART[] = {"", "k", "q", "kq"};
        if (white_castle >= 0 && white_castle <= 3) fen += WHITE_PART[white_castle];
        if (black_castle >= 0 && black_castle <= 3) fen += BLACK_PART[black_castle];
    }
    fen += ' ';
    if (enPassant == -1) {
        fen += '-';
    } else {
        const int f = enPassant % 16;
        const int r = enPassant / 16;
        if (f >= 0 && f <= 7) fen += "abcdefgh"[f];
        else fen += "Error in ep square";
        if (r == 2) fen += '3';
        else if (r == 5) fen += '6';
        else fen += "Error in ep square";
    }
    fen += ' ';
    fen += std::to_string(movesFifty);
    fen += ' ';
    fen += std::to_string(movesFull);
    return fen;
}

void Board::setupStart() { inputFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"); }

void Board::setChess960(bool on) {
    if (on == chess960) return;
    chess960 = on;
    fileLetterCastling = false;
    castleRookSquare = {{{7, 0}, {119, 112}}};
    if (!on) {
        castleRightSquare = board_detail::CASTLE_CORNER;
        return;
    }
    // Each right now names the outermost rook on its side of the king, as KQkq reads in Chess960.
    castleRightSquare.fill(false);
    const int oldWhite = white_castle;
    const int oldBlack = black_castle;
    for (int c = 0; c < 2; ++c) {
        int& rights = c == 0 ? white_castle : black_castle;
        const int kingFile = backRankKingFile(boardArray, c);
        for (int wing = 0; wing < 2; ++wing) {
            const int bit = wing == 0 ? D::CASTLE_SHORT : D::CASTLE_LONG;
            if ((rights & bit) == 0) continue;
            const int rookFile = kingFile < 0 ? -1 : outermostRookFile(boardArray, c, kingFile, wing);
            if (rookFile < 0) {
                rights &= ~bit;
                continue;
            }
            castleRookSquare[c][wing] = (c == 0 ? 0 : 112) + rookFile;
            castleRightSquare[castleRookSquare[c][wing]] = true;
        }
    }
    if (white_castle != oldWhite)
        zobristKey ^= Zobrist::W_CASTLING_RIGHTS[oldWhite] ^ Zobrist::W_CASTLING_RIGHTS[white_castle];
    if (black_castle != oldBlack)
        zobristKey ^= Zobrist::B_CASTLING_RIGHTS[oldBlack] ^ Zobrist::B_CASTLING_RIGHTS[black_castle];
}

// White's rights, then Black's, each short then long: a file letter in the file-letter form, or where
// the right's rook is not the outermost on its side of the king; K or Q (k or q) otherwise.
std::string Board::castlingField960() const {
    std::string field;
    for (int c = 0; c < 2; ++c) {
        const int rights = c == 0 ? white_castle : black_castle;
        const int base = c == 0 ? 0 : 112;
        const int rook = c == 0 ? D::W_ROOK : D::B_ROOK;
        for (int wing = 0; wing < 2; ++wing) {
            if ((rights & (wing == 0 ? D::CASTLE_SHORT : D::CASTLE_LONG)) == 0) continue;
            const int file = castleRookSquare[c][wing] - base;
            bool outermost = true;
            for (int f = wing == 0 ? file + 1 : 0; f < (wing == 0 ? 8 : file); ++f)
                if (boardArray[base + f] == rook) outermost = false;
            char letter = wing == 0 ? 'K' : 'Q';
            if (fileLetterCastling || !outermost) letter = static_cast<char>('A' + file);
            field += c == 0 ? letter : static_cast<char>(letter - 'A' + 'a');
        }
    }
    return field;
}

std::string Board::consistencyFault() const {
    for (int code = -6; code <= 6; ++code) {
        if (code == 0) continue;
        const PieceList& list = listFor(code);
        if (list.owner != this) return "list of " + std::to_string(code) + " is bound to another board";
        if (list.count < 0 || list.count > PIECE_LIST_SIZE) return "list of " + std::to_string(code) + " has a bad count";
        for (int j = 0; j < list.count; ++j) {
            const int sq = list.pieces[j];
            if (!onBoard(sq) || boardArray[sq] != code)
                return "list of " + std::to_string(code) + " names square " + std::to_string(sq) + " wrongly";
            if (boardArrayUnique[sq] != j) return "boardArrayUnique of square " + std::to_string(sq) + " is wrong";
        }
        for (int j = list.count; j < PIECE_LIST_SIZE; ++j)
            if (list.pieces[j] != 0) return "list of " + std::to_string(code) + " keeps a stale entry";
    }
    for (int sq = 0; sq < 128; ++sq) {
        const int p = boardArray[sq];
        if (!onBoard(sq)) {
            if (p != 0) return "off-board square " + std::to_string(sq) + " is not empty";
            continue;
        }
        if (p == 0) continue;
        if (p < -6 || p > 6) return "square " + std::to_string(sq) + " holds a bad code";
        const int idx = boardArrayUnique[sq];
        const PieceList& list = listFor(p);
        if (idx < 0 || idx >= list.count || list.pieces[idx] != sq)
            return "square " + std::to_string(sq) + " is missing from its list";
    }
    // In Chess960 a standing right has its king on the first rank and its rook on the right's
    // square, on the right's side of the king.
    for (int c = 0; chess960 && c < 2; ++c) {
        const int rights = c == 0 ? white_castle : black_castle;
        const int base = c == 0 ? 0 : 112;
        const int king = (c == 0 ? w_king : b_king).pieces[0];
        for (int wing = 0; wing < 2; ++wing) {
            if ((rights & (wing == 0 ? D::CASTLE_SHORT : D::CASTLE_LONG)) == 0) continue;
            const int rook = castleRookSquare[c][wing];
            if (king < base || king > base + 7 || rook < base || rook > base + 7 ||
                boardArray[rook] != (c == 0 ? D::W_ROOK : D::B_ROOK) || (wing == 0) != (rook > king) ||
                !castleRightSquare[rook])
                return "castling right " + std::to_string(c) + "/" + std::to_string(wing) +
                       " has no rook on its square";
        }
    }
    if (zobristKey != Zobrist::getZobristKey(*this)) return "zobristKey differs from the key from scratch";
    if (pawnZobristKey != Zobrist::getPawnZobristKey(*this)) return "pawnZobristKey differs from the key from scratch";
    return "";
}
