// notation.cpp - reading position and move texts: ParseFen, ParseMove, and the
// decimal reader used for every number that arrives in a command.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "board/bitboard.h"
#include "board/notation.h"
#include "board/rules.h"
#include "platform/output.h"
#include "types.h"

// FEN move numbers are kept within what the game record can hold, with room
// for more than a thousand further plies.
constexpr int MaxFenMoveNumber = 500;

int64_t ReadDecimal(const char* text, int64_t low, int64_t high) {
    // As atoi reads: blanks, a sign, digits; but saturating instead of
    // overflowing, then clamped to the caller's range.
    while (*text == ' ' || *text == '\t') text++;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        const int digit = *text - '0';
        value = value <= (INT64_MAX - digit) / 10 ? value * 10 + digit : INT64_MAX;
    }
    if (negative) value = -value;
    return value < low ? low : value > high ? high : value;
}

// Cuts the next blank-separated field out of the text: returns its start (or
// null when none is left), writes a terminator over the blank that ends it and
// leaves *cursor after that blank. *endedByBlank tells whether one did.
static char* TakeField(char** cursor, char* end, bool* endedByBlank) {
    char* at = *cursor;
    *endedByBlank = false;
    while (at < end && *at == ' ') at++;
    if (at >= end) {
        *cursor = end;
        return nullptr;
    }
    char* field = at;
    while (at < end && *at != ' ') at++;
    if (at < end) {
        *at++ = '\0';
        *endedByBlank = true;
    }
    *cursor = at;
    return field;
}

// The castling field of a Chess960 FEN: Shredder-FEN names each castling
// rook by its file (HAha), X-FEN writes K or Q for the outermost rook of a
// wing and a file only where another rook stands further out. The king must
// stand on its back rank between the two, and each wing has one rook; the
// homes found go to the set-up, the rights kept to rights. Returns whether a
// right was dropped.
static bool ReadChess960Rights(Position* trial, const int8_t* board, const char* field, uint8_t* rights) {
    int rookHome[2][2] = {{-1, -1}, {-1, -1}};
    bool dropped = false;
    for (const char* c = field; *c; c++) {
        const bool upper = *c >= 'A' && *c <= 'Z';
        const char letter = char(upper ? *c : *c - 'a' + 'A');
        if (letter != 'K' && letter != 'Q' && (letter < 'A' || letter > 'H')) continue;
        const int s = upper ? White : Black;
        const int base = s == White ? A1 : A8;
        const int8_t rook = int8_t(s == White ? Rook : -Rook);
        int kingFile = -1;
        for (int f = 0; f < 8; f++)
            if (board[base + f] == (s == White ? King : -King)) kingFile = f;
        int rookFile = -1;
        if (kingFile >= 0) {
            if (letter == 'K') {
                for (int f = 7; f > kingFile && rookFile < 0; f--)
                    if (board[base + f] == rook) rookFile = f;
            } else if (letter == 'Q') {
                for (int f = 0; f < kingFile && rookFile < 0; f++)
                    if (board[base + f] == rook) rookFile = f;
            } else if (board[base + letter - 'A'] == rook && letter - 'A' != kingFile) {
                rookFile = letter - 'A';
            }
        }
        const int wing = rookFile > kingFile ? WingShort : WingLong;
        if (rookFile < 0 || (rookHome[s][wing] >= 0 && rookHome[s][wing] != base + rookFile)) {
            dropped = true;
            continue;
        }
        rookHome[s][wing] = base + rookFile;
        rights[s] &= uint8_t(wing == WingShort ? ~CastleShortLost : ~CastleLongLost);
        const int king = base + kingFile;
        SetCastling(trial, s, king, rookHome[s][WingShort] >= 0 ? rookHome[s][WingShort] : base + 7,
                    rookHome[s][WingLong] >= 0 ? rookHome[s][WingLong] : base);
    }
    return dropped;
}

char* ParseFen(Position* p, char* text, bool* accepted) {
    *accepted = false;
    static const char pieceLetters[] = "PpNnBbRrQqKk";
    static const char files[] = "abcdefgh";
    static const char ranks[] = "12345678";
    char* const end = text + std::strlen(text);
    char* cursor = text;
    char* fields[6] = {};
    char* rest = nullptr;  // where a move list may follow

    // A FEN cut short before its counters is still read: a field that starts a
    // move list ends the FEN, and the missing fields take their defaults.
    for (int i = 0; i < 6; i++) {
        char* next = cursor;
        while (next < end && *next == ' ') next++;
        if (i > 0 && std::strncmp(next, "moves", 5) == 0 && (next[5] == ' ' || next[5] == '\0')) {
            rest = next;
            break;
        }
        bool endedByBlank;
        fields[i] = TakeField(&cursor, end, &endedByBlank);
        if (!fields[i]) break;
        if (i == 5 && endedByBlank) rest = cursor;
    }

    // A FEN without its first four fields is no position.
    for (int i = 0; i < 4; i++) {
        if (!fields[i]) {
            ReportError("parse", 240, "FEN refused, it needs at least four fields!\n");
            return nullptr;
        }
    }

    // Field 1: placement, rank 8 first. Squares off the board are never written.
    int8_t board[64] = {};
    int kings[2] = {}, pieces[2] = {}, pawns[2] = {};
    int rank = 7, file = 0;
    for (const char* c = fields[0]; *c; c++) {
        if (*c == '/') {
            rank--;
            file = 0;
        } else if (const char* at = std::strchr(pieceLetters, *c)) {
            const int index = int(at - pieceLetters);
            const int kind = index / 2 + 1;
            const int side = index % 2 == 0 ? White : Black;
            if (rank >= 0 && rank <= 7 && file >= 0 && file <= 7) {
                board[rank * 8 + file] = int8_t(side == White ? kind : -kind);
                pieces[side]++;
                kings[side] += kind == King;
                pawns[side] += kind == Pawn;
            }
            file++;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        }
    }
    // The engine's bounds (one king to look after, move lists, material) hold
    // only for positions a game can reach in these respects.
    for (int side = 0; side < 2; side++) {
        if (kings[side] != 1) {
            ReportError("parse", 245, "FEN refused, each side needs exactly one king!\n");
            return nullptr;
        }
        if (pieces[side] > 16 || pawns[side] > 8) {
            ReportError("parse", 248, "FEN refused, a side has more than 16 pieces or 8 pawns!\n");
            return nullptr;
        }
    }
    // Everything is set up on a copy first: a FEN refused below leaves the
    // engine's position as it was.
    static Position trial;
    std::memcpy(&trial, p, sizeof trial);
    std::memcpy(trial.board, board, sizeof board);

    // Field 2: side to move.
    const char side = fields[1][0];
    if (side == 'w')
        trial.sideToMove = White;
    else if (side == 'b')
        trial.sideToMove = Black;
    else
        ReportError("parse", 263, "2nd token!");

    // Field 3: castling rights. A right whose king or rook is not at home
    // could be used later by a rook that arrives there: it is dropped.
    uint8_t rights[2] = {CastleBothLost, CastleBothLost};
    bool rightDropped = false;
    SetCastling(&trial, White, E1, H1, A1);
    SetCastling(&trial, Black, E8, H8, A8);
    if (Chess960Mode) {
        rightDropped = ReadChess960Rights(&trial, board, fields[2], rights);
    } else {
        for (const char* c = fields[2]; *c; c++) {
            if (*c == 'K') rights[White] &= uint8_t(~CastleShortLost);
            if (*c == 'Q') rights[White] &= uint8_t(~CastleLongLost);
            if (*c == 'k') rights[Black] &= uint8_t(~CastleShortLost);
            if (*c == 'q') rights[Black] &= uint8_t(~CastleLongLost);
        }
        for (int s = 0; s < 2; s++) {
            const int home = KingHome(s);
            const int8_t king = int8_t(s == White ? King : -King);
            const int8_t rook = int8_t(s == White ? Rook : -Rook);
            const bool kingHome = board[home] == king;
            const uint8_t held = rights[s];
            if (!kingHome || board[home + 3] != rook) rights[s] |= CastleShortLost;
            if (!kingHome || board[home - 4] != rook) rights[s] |= CastleLongLost;
            rightDropped |= rights[s] != held;
        }
    }
    if (rightDropped) ReportError("parse", 272, "castling right without king and rook at home dropped!\n");
    trial.alreadymoved[White] = rights[White];
    trial.alreadymoved[Black] = rights[Black];

    // Field 4: en-passant square (the square the capturing pawn moves to).
    trial.epSquare = 0;
    if (fields[3][0] != '-') {
        const char* f = fields[3][0] ? std::strchr(files, fields[3][0]) : nullptr;
        const char* r = fields[3][1] ? std::strchr(ranks, fields[3][1]) : nullptr;
        if (!f) ReportError("parse", 282, "4nd token / line!");
        if (!r) ReportError("parse", 286, "4nd token / rank!");
        if (f && r) {
            // Only a square a double step has just crossed: the make and
            // take-back of an en-passant capture rely on the pawn behind it.
            const int square = int(f - files) + 8 * int(r - ranks);
            const int mover = trial.sideToMove;
            const int forward = mover == White ? 8 : -8;
            const int8_t enemyPawn = int8_t(mover == White ? -Pawn : Pawn);
            if (RelativeRank(mover, square) == 5 && board[square] == 0 && board[square + forward] == 0 &&
                board[square - forward] == enemyPawn)
                trial.epSquare = int8_t(square);
            else
                ReportError("parse", 291, "no double step to that en-passant square, taken as none!\n");
        }
    }

    // Fields 5 and 6: the counters.
    trial.halfmoveClock = fields[4] ? int(ReadDecimal(fields[4], 0, 1 << 30)) : 0;
    trial.moveNumber = fields[5] ? int(ReadDecimal(fields[5], 1, MaxFenMoveNumber)) : 1;

    RebuildPosition(&trial);
    // The side to move could take the king: no game reaches that, and the
    // search has no answer for it.
    FlipSide(&trial);
    const int opponentInCheck = IsAttacked(&trial, trial.kingSquare[trial.sideToMove]);
    FlipSide(&trial);
    if (opponentInCheck) {
        ReportError("parse", 250, "FEN refused, the side not to move is in check!\n");
        return nullptr;
    }
    std::memcpy(p, &trial, sizeof trial);
    *accepted = true;

    // A set-up starts a fresh game record: nothing before it counts for the
    // repetition test, and nothing before it can be taken back.
    StartGameRecord(p);

    return rest;
}

char* ParseFen(Position* p, char* text) {
    bool accepted;
    return ParseFen(p, text, &accepted);
}

// ---------------------------------------------------------------------------
// Move text: coordinates, or short algebraic with German or English letters.

// Letter i stands for piece kind i / 4 + 2; there is no pawn letter.
static const char PieceLetters[] = "SsNnLlBbTtRrQqQqKkKk";
// Letter i stands for file i / 2.
static const char FileLetters[] = "AaBbCcDdEeFfGgHh";
static const char RankDigits[] = "12345678";

static int IndexIn(const char* table, char c) {
    const char* at = c ? std::strchr(table, c) : nullptr;
    return at ? int(at - table) : -1;
}

// 0 when c is no piece letter.
static int PieceLetterKind(char c) {
    const int i = IndexIn(PieceLetters, c);
    return i < 0 ? 0 : i / 4 + 2;
}

static int FileOfLetter(char c) {
    const int i = IndexIn(FileLetters, c);
    return i < 0 ? -1 : i / 2;
}

static int RankOfDigit(char c) { return IndexIn(RankDigits, c); }

static Move CastlingByText(const Position* p, bool kingSide) {
    const int s = p->sideToMove;
    if (CastlingOpen(p, kingSide))
        return MakeMove(King, p->castling.kingHome[s], CastlingKingTarget(s, kingSide ? WingShort : WingLong),
                        SpecialCastling);
    if (kingSide)
        ReportError("parse", 62, "Small Castling not allowed, alreadymoved-flag = %d.\n", p->alreadymoved[s]);
    else
        ReportError("parse", 70, "Great Castling not allowed, alreadymoved-flag = %d.\n", p->alreadymoved[s]);
    return 0;
}

// The wing whose castling the king's move to `to` names, or -1: in Chess960
// notation the king goes to its own rook's home, else two files to g or c.
static int CastlingWingOf(const Position* p, int to) {
    const int s = p->sideToMove;
    for (int wing : {WingShort, WingLong}) {
        const int named = Chess960Mode ? p->castling.rookHome[s][wing] : CastlingKingTarget(s, wing);
        if (to == named && CastlingOpen(p, wing == WingShort)) return wing;
    }
    return -1;
}

// Whether the side to move's piece of this kind on from can go to to.
static int Reaches(const Position* p, int kind, int from, int to) {
    const int s = p->sideToMove;
    const Bitboard target = SquareMask[to];
    const Bitboard occ = p->allPieces;
    const Bitboard free = ~p->sidePieces[s];
    switch (kind) {
        case Pawn: {
            const Bitboard ep = p->epSquare ? SquareMask[p->epSquare] : 0;
            if (PawnAttacks[from][s] & (p->sidePieces[!s] | ep) & target) return 1;
            if (occ & target) return 0;
            if (PawnPush[from][s] & target) return 1;
            const int ahead = s == White ? 8 : -8;
            return RelativeRank(s, from) == 1 && !(PawnPush[from][s] & occ) && to == from + 2 * ahead;
        }
        case Knight: return (KnightAttacks[from] & free & target) != 0;
        case Bishop: return (DiagonalAttacks(occ, from) & free & target) != 0;
        case Rook: return (StraightAttacks(occ, from) & free & target) != 0;
        case Queen: return ((DiagonalAttacks(occ, from) | StraightAttacks(occ, from)) & free & target) != 0;
        case King: {
            // In Chess960 a king may castle onto a square it could step to: the
            // rook's square names the castling, and a step is a step.
            if (KingAttacks[from] & free & target) return 1;
            return CastlingWingOf(p, to) >= 0;
        }
        default: return 0;
    }
}

Move ParseMove(Position* p, const char* text) {
    const int length = int(std::strlen(text));
    // 1. Nothing written.
    if (length == 0) return 0;

    // 2. A trailing piece letter names the promotion; queen by default.
    int end = length;
    int promotionKind = Queen;
    if (const int kind = PieceLetterKind(text[length - 1])) {
        promotionKind = kind;
        end--;
    }
    // 3. Each kind of sign present shortens the move proper by one.
    for (const char sign : {'=', '+', '#'})
        if (std::strchr(text, sign)) end--;

    // 4. Castling, compared on the whole text.
    for (const char* spelling : {"o-o", "0-0", "O-O"})
        if (std::strcmp(text, spelling) == 0) return CastlingByText(p, true);
    for (const char* spelling : {"o-o-o", "0-0-0", "O-O-O"})
        if (std::strcmp(text, spelling) == 0) return CastlingByText(p, false);

    // 5. The target square ends the move proper.
    if (end < 2) return 0;
    const int toRank = RankOfDigit(text[end - 1]);
    const int toFile = FileOfLetter(text[end - 2]);
    if (toRank < 0 || toFile < 0) return 0;
    const int to = toFile + 8 * toRank;

    // 6. What stands before it, right to left: a separator, a from-rank, a
    // from-file, a piece letter.
    int kind = 0;
    int fromFile = -1, fromRank = -1;
    int at = end - 3;
    if (at < 0) {
        kind = Pawn;
    } else {
        if (text[at] == '-' || text[at] == ':' || text[at] == 'x') {
            if (--at < 0) return 0;
        }
        if (RankOfDigit(text[at]) >= 0) fromRank = RankOfDigit(text[at--]);
        if (at >= 0) {
            if (FileOfLetter(text[at]) >= 0) {
                fromFile = FileOfLetter(text[at]);
                if (at == 0)
                    kind = fromRank < 0 ? Pawn : 0;
                else
                    kind = PieceLetterKind(text[at - 1]);
            } else {
                kind = PieceLetterKind(text[at]);
            }
        }
    }

    // 7. A whole from-square names the piece, or must hold the named one.
    if (fromFile >= 0 && fromRank >= 0) {
        const int code = p->board[fromFile + 8 * fromRank];
        const int there = KindOf(code);
        if (kind == 0)
            kind = there;
        else if (kind != there)
            return 0;
    }
    // 8. No piece named and none found on a from-square: no move.
    if (kind == 0) return 0;

    // 9. The side's pieces of that kind that fit the hints and reach the target.
    const int s = p->sideToMove;
    Bitboard candidates;
    if (kind == King)
        candidates =
            p->board[p->kingSquare[s]] == (s == White ? King : -King) ? SquareMask[p->kingSquare[s]] : 0;
    else
        candidates = p->pieces[kind][s];
    if (fromFile >= 0) candidates &= FileMask[fromFile];
    if (fromRank >= 0) candidates &= RankMask[fromRank];
    FOR_EACH_SQUARE(from, candidates) {
        if (!Reaches(p, kind, from, to)) candidates &= ~SquareMask[from];
    }

    // 10. Exactly one must remain.
    const int found = CountBits(candidates);
    if (found > 1) {
        ReportError("parse", 213, "Unclear Move:\n");
        PrintBitboard(candidates);
        return 0;
    }
    if (found == 0) {
        ReportError("parse", 217, "Impossible Move.");
        return 0;
    }
    const int from = FirstSquare(candidates);
    int special = SpecialNone;
    int target = to;  // where the piece goes: a castling king does not go to its rook
    if (kind == King) {
        if (Chess960Mode) {
            if (p->board[to] == (s == White ? Rook : -Rook)) {
                const int wing = CastlingWingOf(p, to);
                if (wing < 0) return 0;
                special = SpecialCastling;
                target = CastlingKingTarget(s, wing);
            }
        } else {
            const int files = File(to) - File(from);
            if (files == 2 || files == -2) special = SpecialCastling;
        }
    } else if (kind == Pawn) {
        const int ahead = s == White ? 8 : -8;
        if (RelativeRank(s, from) == 1 && p->board[from + ahead] == 0 && to == from + 2 * ahead)
            special = SpecialDoublePush;
        if (p->board[to] == 0 && File(to) != File(from)) special = SpecialEnPassant;
        if (RelativeRank(s, to) == 7) {
            special = SpecialPromotion;
            if (promotionKind < Knight || promotionKind > Queen) {
                ReportError("parse", 205, "Illegal Promotion!");
                return 0;
            }
        }
    }
    // A king letter after a move that promotes nothing has no place in the
    // two-bit promotion field.
    if (promotionKind > Queen) return 0;
    const int code = special == SpecialCastling ? 0 : p->board[to];
    return MakeMove(kind, from, target, special, promotionKind - 2, KindOf(code));
}

void MoveToUci(Move move, char* text) {
    static const char files[] = "abcdefgh";
    static const char ranks[] = "12345678";
    const int src = MoveSrc(move), dst = MoveDst(move);
    text[0] = files[File(src)];
    text[1] = ranks[Rank(src)];
    text[2] = files[File(dst)];
    text[3] = ranks[Rank(dst)];
    text[4] = MoveSpecialOf(move) == SpecialPromotion ? "nbrq"[MovePromotion(move)] : '\0';
    text[5] = '\0';
}

void MoveToUci(const Position* p, Move move, char* text) {
    MoveToUci(move, text);
    if (!Chess960Mode || MoveSpecialOf(move) != SpecialCastling) return;
    // The king takes its own rook, as the Chess960 GUIs write castling.
    const int side = Rank(MoveSrc(move)) == 0 ? White : Black;
    const int rook = p->castling.rookHome[side][File(MoveDst(move)) == 6 ? WingShort : WingLong];
    text[2] = "abcdefgh"[File(rook)];
    text[3] = "12345678"[Rank(rook)];
}
