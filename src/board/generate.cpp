// generate.cpp - the two pseudo-legal move generators: GenerateAP (captures,
// king captures, promotions) and GenerateN (quiet moves and castling).
#include "board/bitboard.h"
#include "board/rules.h"
#include "platform/output.h"
#include "types.h"

// Lists the pseudo-legal moves of the side to move in two passes, then filters or counts the legal
// ones. GenerateAP and GenerateN append to the caller's array from a given count and return the
// new count, so GenerateLegal can chain them. Out of check, ordinary moves are judged from pins
// and attack tables; castling, en passant and check evasions that survive a quick filter are
// played and tested by KeepsKingSafe. The board array, the bitboards and kingSquare must agree,
// because a piece's kind is read from one and its targets from the others.
static const Bitboard SeventhRank[2] = {0x000000000000FF00ULL, 0x00FF000000000000ULL};
// Entry 0 belongs to the side moving down the board: its pawns start on rank 7 and promote from
// rank 2, so these are the SeventhRank entries swapped.
static const Bitboard StartRank[2] = {0x00FF000000000000ULL, 0x000000000000FF00ULL};
static const Bitboard LastRank[2] = {0x00000000000000FFULL, 0xFF00000000000000ULL};

// Called when a square in the mover's bitboard holds no known kind in the board array. lastDst and
// lastSpecial come from the last target handled before this piece, or are 0 if there was none.
static void DumpFaultyPiece(const Position* p, int src, int kind, int lastDst, int lastSpecial) {
    const int s = p->sideToMove;
    ReportError("generate", 89, "unknown figure in GenerateAP()!");
    PrintOut("\nexamining move: %s: %c%c->%c%c (t: %d/p: %d/c: %d)\n", PieceGlyph(kind & 7),
             "abcdefgh"[File(src)], "12345678"[Rank(src)], "abcdefgh"[File(lastDst)],
             "12345678"[Rank(lastDst)], lastSpecial, kind, p -> board[lastDst]);
    const Bitboard sets[] = {p->sidePieces[s],     p->pieces[Pawn][s],  p->pieces[Knight][s],
                             p->pieces[Bishop][s], p->pieces[Queen][s], SquareMask[p->kingSquare[s]]};
    for (Bitboard b : sets) {
        PrintBitboard(b);
        PrintOut("-");
    }
}

// Appends from moves[count] on without a bounds check, so the caller's array must have room for
// the whole list. Promotions by a plain push belong here too, and GenerateN skips pawns on that
// rank, so no move appears in both lists.
int GenerateAP(const Position* p, Move* moves, int count) {
    const int s = p->sideToMove;
    const Bitboard own = p->sidePieces[s];
    const Bitboard enemy = p->sidePieces[!s];
    const Bitboard occ = p->allPieces;
    // An epSquare of 0 means none. Square 0 is a corner that no double push passes over, so the
    // value is free for this.
    const Bitboard epTarget = p->epSquare ? SquareMask[p->epSquare] : 0;
    int lastDst = 0, lastSpecial = 0;  // what the diagnostic dump shows

    FOR_EACH_SQUARE(src, own) {
        const int kind = KindOf(p->board[src]);
        Bitboard targets;
        switch (kind) {
            case Pawn:
                // The en-passant square is empty and so not in enemy; it has to be added by hand
                // before the pawn's attack mask is applied.
                targets = (enemy | epTarget) & PawnAttacks[src][s];
                if (SquareMask[src] & SeventhRank[s]) targets |= PawnPush[src][s] & ~occ;
                break;
            case Knight: targets = KnightAttacks[src] & enemy; break;
            case Bishop: targets = DiagonalAttacks(occ, src) & enemy; break;
            case Rook: targets = StraightAttacks(occ, src) & enemy; break;
            case Queen: targets = (DiagonalAttacks(occ, src) | StraightAttacks(occ, src)) & enemy; break;
            case King: targets = KingAttacks[src] & enemy; break;
            default: DumpFaultyPiece(p, src, kind, lastDst, lastSpecial); continue;
        }
        FOR_EACH_SQUARE(dst, targets) {
            const int code = p->board[dst];
            const int captured = KindOf(code);
            lastDst = dst;
            // Tested before the pawn branch, so a pawn taking a king on the last rank gives one
            // king-capture move and not four promotions.
            if (captured == King) {
                lastSpecial = SpecialKingCapture;
                moves[count++] = MakeMove(kind, src, dst, SpecialKingCapture, 0, King);
            } else if (kind == Pawn) {
                // A pawn target with an empty board square is either en passant or a promotion
                // push; the last-rank test below takes the push, so this value is used only off
                // the last rank. The en-passant move carries captured 0, and DoMove removes the
                // pawn behind dst itself.
                const int special = code == 0 ? SpecialEnPassant : SpecialNone;
                if (SquareMask[dst] & LastRank[s]) {
                    lastSpecial = SpecialPromotion;
                    // DoMove adds 2 to this number to get the kind it places, so the four moves
                    // stand for kinds 5 down to 2, in that order.
                    for (int promotion = 3; promotion >= 0; promotion--)
                        moves[count++] = MakeMove(Pawn, src, dst, SpecialPromotion, promotion, captured);
                } else {
                    lastSpecial = special;
                    moves[count++] = MakeMove(Pawn, src, dst, special, 0, captured);
                }
            } else {
                lastSpecial = SpecialNone;
                moves[count++] = MakeMove(kind, src, dst, SpecialNone, 0, captured);
            }
        }
    }
    return count;
}

// Answers for the side to move only, since IsAttacked looks for attacks by the other side. The
// flags in alreadymoved mark lost rights, so a set bit closes the wing; king and rook must also
// stand on their set-up homes with the squares in c.empty clear.
int CastlingOpen(const Position* p, bool kingSide) {
    const int s = p->sideToMove;
    const int wing = kingSide ? WingShort : WingLong;
    const CastlingSetup& c = p->castling;
    const uint8_t right = kingSide ? CastleShortLost : CastleLongLost;
    if (p->alreadymoved[s] & right) return 0;
    if (p->kingSquare[s] != c.kingHome[s] || !(p->pieces[Rook][s] & SquareMask[c.rookHome[s][wing]]) ||
        (p->allPieces & c.empty[s][wing]))
        return 0;
    // These tests see king and rook still at home. A line that opens when both have moved shows up
    // only after DoMove, which is why the legal filters also send castling through KeepsKingSafe.
    FOR_EACH_SQUARE(sq, c.walk[s][wing]) {
        if (IsAttacked(p, sq)) return 0;
    }
    return 1;
}

// Adds at most two moves, one per wing. Each is written as the king going from its home to its
// castling target; DoMove works out the rook's squares from that target.
static int CastlingMoves(const Position* p, Move* moves, int count) {
    const int s = p->sideToMove;
    const int home = p->castling.kingHome[s];
    if (CastlingOpen(p, true))
        moves[count++] = MakeMove(King, home, CastlingKingTarget(s, WingShort), SpecialCastling);
    if (CastlingOpen(p, false))
        moves[count++] = MakeMove(King, home, CastlingKingTarget(s, WingLong), SpecialCastling);
    return count;
}

int GenerateN(const Position* p, Move* moves, int count) {
    const int s = p->sideToMove;
    const Bitboard empty = ~p->allPieces;
    const Bitboard occ = p->allPieces;

    FOR_EACH_SQUARE(src, p->sidePieces[s]) {
        const int kind = KindOf(p->board[src]);
        Bitboard targets;
        switch (kind) {
            case Pawn: {
                if (SquareMask[src] & SeventhRank[s]) continue;  // its pushes promote
                targets = PawnPush[src][s] & empty;
                // A non-empty targets here means the square ahead is free, so the pawn cannot jump
                // over a piece. A white pawn on 12 needs 20 empty before 28 is tried.
                if ((SquareMask[src] & StartRank[s]) && targets) {
                    const int twoAhead = s == White ? src + 16 : src - 16;
                    targets |= SquareMask[twoAhead] & empty;
                }
                FOR_EACH_SQUARE(dst, targets) {
                    // DoMove sets the en-passant square only for moves marked SpecialDoublePush,
                    // so a two-rank step (a difference of 16) must carry the mark.
                    const int special =
                        (dst - src == 16 || src - dst == 16) ? SpecialDoublePush : SpecialNone;
                    moves[count++] = MakeMove(Pawn, src, dst, special);
                }
                continue;
            }
            case Knight: targets = KnightAttacks[src] & empty; break;
            case Bishop: targets = DiagonalAttacks(occ, src) & empty; break;
            case Rook: targets = StraightAttacks(occ, src) & empty; break;
            case Queen: targets = (DiagonalAttacks(occ, src) | StraightAttacks(occ, src)) & empty; break;
            case King:
                count = CastlingMoves(p, moves, count);
                targets = KingAttacks[src] & empty;
                break;
            default: ReportError("generate", 35, "unknown figure in GenerateN()!"); continue;
        }
        FOR_EACH_SQUARE(dst, targets) moves[count++] = MakeMove(kind, src, dst);
    }
    return count;
}

// IsAttacked on another occupancy: is sq attacked by the side not to move
// when the squares of occ are the occupied ones.
static int AttackedThrough(const Position* p, int sq, Bitboard occ) {
    const int us = p->sideToMove;
    const int them = !us;
    // Attacks are looked up backwards: the squares our own pawn would attack from sq are those
    // from which an enemy pawn attacks sq. For White on 28 these are 35 and 37. Only the slider
    // tests below depend on occ.
    if (p->pieces[Pawn][them] & PawnAttacks[sq][us]) return 1;
    if (p->pieces[Knight][them] & KnightAttacks[sq]) return 1;
    if ((p->pieces[Bishop][them] | p->pieces[Queen][them]) & DiagonalAttacks(occ, sq)) return 1;
    if ((p->pieces[Rook][them] | p->pieces[Queen][them]) & StraightAttacks(occ, sq)) return 1;
    return (SquareMask[p->kingSquare[them]] & KingAttacks[sq]) != 0;
}

// Meant for a position in check. Without a checker answers is 0, and SurelyLeavesKingAttacked
// would then reject every ordinary move of a piece other than the king.
CheckView ViewCheck(const Position* p) {
    const int us = p->sideToMove;
    const int them = !us;
    const int king = p->kingSquare[us];
    const Bitboard occ = p->allPieces;
    const Bitboard checkers =
        (p->pieces[Pawn][them] & PawnAttacks[king][us]) | (p->pieces[Knight][them] & KnightAttacks[king]) |
        ((p->pieces[Bishop][them] | p->pieces[Queen][them]) & DiagonalAttacks(occ, king)) |
        ((p->pieces[Rook][them] | p->pieces[Queen][them]) & StraightAttacks(occ, king)) |
        (p->pieces[King][them] & KingAttacks[king]);
    // Two checkers leave no square that answers both.
    Bitboard answers = 0;
    // Clearing the lowest bit leaves zero exactly when there is one checker.
    if (checkers && !(checkers & (checkers - 1))) {
        const int checker = FirstSquare(checkers);
        // With the king on 4 and a rook checking from 60, the answers are 12, 20, 28, 36, 44, 52
        // and 60. For a knight or an adjacent checker BetweenMask is 0, so only the capture
        // remains.
        answers = checkers | BetweenMask[king][checker];
    }
    return CheckView{king, answers};
}

// Returns 1 only when the move is certainly illegal; for pieces other than the king, 0 means
// undecided, and the move must still be played and tested.
int SurelyLeavesKingAttacked(const Position* p, const CheckView& view, Move m) {
    const int special = MoveSpecialOf(m);
    // En passant can remove a checking pawn that does not stand on dst, and castling moves two
    // pieces, so a test of dst alone could not settle either.
    if (special == SpecialEnPassant || special == SpecialCastling) return 0;
    const int src = MoveSrc(m);
    const int dst = MoveDst(m);
    // The king itself: attacked where it lands, with its own square empty
    // (a piece it takes never attacks its own square).
    if (src == view.king) return AttackedThrough(p, dst, p->allPieces & ~SquareMask[src]);
    // Any other piece must take the checker or stand in its way; whether that
    // opens another line to the king is left to the test.
    return !(view.answers & SquareMask[dst]);
}

// The mover's pieces that alone stand between its king and an enemy slider.
static Bitboard PinnedPieces(const Position* p) {
    const int s = p->sideToMove;
    const int king = p->kingSquare[s];
    // Looking out from the king on an empty board finds the enemy sliders on its lines, however
    // many pieces stand between.
    const Bitboard snipers = (DiagonalAttacks(0, king) & (p->pieces[Bishop][!s] | p->pieces[Queen][!s])) |
                             (StraightAttacks(0, king) & (p->pieces[Rook][!s] | p->pieces[Queen][!s]));
    Bitboard pinned = 0;
    FOR_EACH_SQUARE(sniper, snipers) {
        const Bitboard between = BetweenMask[king][sniper] & p->allPieces;
        // Exactly one piece in between makes a pin, and the mask with our own pieces drops an
        // enemy blocker. With the king on 4, our bishop on 12 and a rook on 60, between is just
        // square 12.
        if (between && !(between & (between - 1))) pinned |= between & p->sidePieces[s];
    }
    return pinned;
}

// Takes a non-const position because it plays the move and takes it back. King captures are
// refused first, as DoMove reports them as an error.
int KeepsKingSafe(Position* p, Move move) {
    if (MoveCaptured(move) == King) return 0;
    MoveBackup backup;
    DoMove(p, move, &backup);
    // DoMove does not switch sideToMove, so this still asks about the mover's king, and kingSquare
    // already holds its new square if the king moved.
    const int safe = !IsAttacked(p, p->kingSquare[p->sideToMove]);
    UndoMove(p, &backup);
    return safe;
}

int GenerateLegal(Position* p, Move* moves) {
    Move pseudo[MaxMoves];
    // The inner call runs first and its count is where GenerateN starts, so captures and
    // promotions precede quiet moves. The filter below keeps that order.
    const int count = GenerateN(p, pseudo, GenerateAP(p, pseudo, 0));
    const int s = p->sideToMove;
    const int king = p->kingSquare[s];
    // Out of check, a move leaves its king attacked only by moving the king
    // onto an attacked square or by opening a line to it: a pinned piece
    // leaving the line, or en passant taking two pieces off one rank. Those
    // are decided here from the attack tables; a position in check, castling
    // and en passant take the move and test, as the search does.
    const bool inCheck = IsAttacked(p, king);
    const Bitboard pinned = inCheck ? 0 : PinnedPieces(p);
    const CheckView check = inCheck ? ViewCheck(p) : CheckView{};
    int legal = 0;
    for (int i = 0; i < count; i++) {
        const Move m = pseudo[i];
        // A king capture only exists where the previous move was illegal.
        if (MoveCaptured(m) == King) continue;
        const int special = MoveSpecialOf(m);
        if (!inCheck && special != SpecialCastling && special != SpecialEnPassant) {
            const int src = MoveSrc(m);
            const int dst = MoveDst(m);
            bool ok;
            // A pinned piece may still slide along the line through its king, up to and including
            // the capture of the pinning piece. The king is lifted from the occupancy so that it
            // cannot hide the square behind it from a slider.
            if (src == king)
                ok = !AttackedThrough(p, dst, p->allPieces & ~SquareMask[src]);
            else
                ok = !(pinned & SquareMask[src]) || (LineThrough[king][src] & SquareMask[dst]);
            if (ok) moves[legal++] = m;
            continue;
        }
        // A cheap filter before the costly test: a non-king move that takes or blocks the checker
        // may still be by a pinned piece, so survivors are played out.
        if (inCheck && SurelyLeavesKingAttacked(p, check, m)) continue;
        if (KeepsKingSafe(p, m)) moves[legal++] = m;
    }
    return legal;
}

// Gives the number GenerateLegal would return, but out of check it counts target bits instead of
// building a list. Rules changed in one must be changed in the other.
int CountLegal(Position* p) {
    const int s = p->sideToMove;
    const int king = p->kingSquare[s];
    // In check the list is short and the test per move is the only sure one.
    if (IsAttacked(p, king)) {
        Move moves[MaxMoves];
        return GenerateLegal(p, moves);
    }
    const Bitboard pinned = PinnedPieces(p);
    const Bitboard own = p->sidePieces[s];
    const Bitboard occ = p->allPieces;
    // King captures are left out, as GenerateLegal leaves them out.
    const Bitboard enemy = p->sidePieces[!s] & ~SquareMask[p->kingSquare[!s]];
    const Bitboard empty = ~occ;
    int count = 0;
    FOR_EACH_SQUARE(src, own) {
        const int kind = KindOf(p->board[src]);
        // All ones for an unpinned piece, so the same mask can be applied without a further
        // branch.
        const Bitboard onLine = (pinned & SquareMask[src]) ? LineThrough[king][src] : ~Bitboard(0);
        Bitboard targets;
        switch (kind) {
            case Pawn: {
                Bitboard pushes = PawnPush[src][s] & empty;
                if ((SquareMask[src] & StartRank[s]) && pushes)
                    pushes |= SquareMask[s == White ? src + 16 : src - 16] & empty;
                targets = ((enemy & PawnAttacks[src][s]) | pushes) & onLine;
                // Promotions come four to a target.
                count += CountBits(targets) * ((SquareMask[src] & SeventhRank[s]) ? 4 : 1);
                // En passant takes two pawns off one line: made and tested.
                if (p->epSquare && (PawnAttacks[src][s] & SquareMask[p->epSquare])) {
                    // Not masked with onLine: playing the move covers a pin on the capturing pawn
                    // as well as a line opened by the captured one.
                    const Move m = MakeMove(Pawn, src, p->epSquare, SpecialEnPassant);
                    count += KeepsKingSafe(p, m);
                }
                continue;
            }
            case Knight: targets = KnightAttacks[src]; break;
            case Bishop: targets = DiagonalAttacks(occ, src); break;
            case Rook: targets = StraightAttacks(occ, src); break;
            case Queen: targets = DiagonalAttacks(occ, src) | StraightAttacks(occ, src); break;
            case King: {
                FOR_EACH_SQUARE(dst, KingAttacks[src] & (enemy | empty))
                count += !AttackedThrough(p, dst, occ & ~SquareMask[src]);
                Move castlings[2];
                const int n = CastlingMoves(p, castlings, 0);
                for (int i = 0; i < n; i++) {
                    count += KeepsKingSafe(p, castlings[i]);
                }
                continue;
            }
            default: continue;
        }
        // The mask with enemy and empty squares removes our own pieces, which the attack tables
        // include as blockers, and also the enemy king.
        count += CountBits(targets & (enemy | empty) & onLine);
    }
    return count;
}
