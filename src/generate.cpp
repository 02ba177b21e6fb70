// generate.cpp - the two pseudo-legal move generators: GenerateAP (captures,
// king captures, promotions) and GenerateN (quiet moves and castling).
#include "bitboard.h"
#include "output.h"
#include "rules.h"
#include "types.h"

// Lists moves for the side to move by intersecting attack sets with enemy or empty squares. The
// two generators share no move, and each appends at moves[count] and returns the new count, so
// their calls chain into one array that must have room for both. They only read the position and
// ignore whether the mover's king is left attacked; castling alone tests attacks beforehand.
// GenerateLegal settles the rest by making and undoing each move on the position itself.
static const Bitboard SeventhRank[2] = {0x000000000000FF00ULL, 0x00FF000000000000ULL};
// Indexed by side, with White as 1: White's start rank is squares 8 to 15, the same mask from
// which Black promotes.
static const Bitboard StartRank[2] = {0x00FF000000000000ULL, 0x000000000000FF00ULL};
static const Bitboard LastRank[2] = {0x00000000000000FFULL, 0xFF00000000000000ULL};

// The destination and special printed belong to the last move generated before the bad piece,
// perhaps by another piece, and are 0 if there was none.
static void DumpFaultyPiece(const Position* p, int src, int kind, int lastDst, int lastSpecial) {
    const int s = p->sideToMove;
    ReportError("generate", 89, "unknown figure in GenerateAP()!");
    PrintOut("\nexamining move: %s: %c%c->%c%c (t: %d/p: %d/c: %d)\n", PieceGlyph(kind & 7),
             "abcdefgh"[Line(src)], "12345678"[Rank(src)], "abcdefgh"[Line(lastDst)],
             "12345678"[Rank(lastDst)], lastSpecial, kind, p -> board[lastDst]);
    const Bitboard sets[] = {p->sidePieces[s], p->pawns[s],  p->knights[s],
                             p->bishops[s],    p->queens[s], SquareMask[p->kingSquare[s]]};
    for (Bitboard b : sets) {
        PrintBitboard(b);
        PrintOut("-");
    }
}

int GenerateAP(const Position* p, Move* moves, int count) {
    const int s = p->sideToMove;
    const Bitboard own = p->sidePieces[s];
    const Bitboard enemy = p->sidePieces[!s];
    const Bitboard occ = p->allPieces;
    // Square 0 is a corner no en-passant capture can reach, so epSquare 0 can stand for none.
    const Bitboard epTarget = p->epSquare ? SquareMask[p->epSquare] : 0;
    int lastDst = 0, lastSpecial = 0;  // what the diagnostic dump shows

    FOR_EACH_SQUARE(src, own) {
        const int kind = KindOf(p->board[src]);
        Bitboard targets;
        switch (kind) {
            case Pawn:
                targets = (enemy | epTarget) & PawnAttacks[src][s];
                // A push to the last rank counts as a promotion, so it is added here and GenerateN
                // skips these pawns.
                if (SquareMask[src] & SeventhRank[s]) targets |= PawnPush[src][s] & ~occ;
                break;
            case Knight: targets = KnightAttacks[src] & enemy; break;
            case Bishop: targets = DiagonalAttacks(occ, src) & enemy; break;
            case Rook: targets = StraightAttacks(occ, src) & enemy; break;
            case Queen: targets = (DiagonalAttacks(occ, src) | StraightAttacks(occ, src)) & enemy; break;
            case King: targets = KingAttacks[src] & enemy; break;
            // Leaves targets unset, so the piece must be skipped before the loop below reads it.
            default: DumpFaultyPiece(p, src, kind, lastDst, lastSpecial); continue;
        }
        FOR_EACH_SQUARE(dst, targets) {
            const int code = p->board[dst];
            const int captured = KindOf(code);
            lastDst = dst;
            // Tested before the pawn case, so a pawn taking a king on the last rank gives one king
            // capture, not four promotions.
            if (captured == King) {
                lastSpecial = SpecialKingCapture;
                moves[count++] = MakeMove(kind, src, dst, SpecialKingCapture, 0, King);
            } else if (kind == Pawn) {
                // An empty target is either the en-passant square or a promotion push; the
                // last-rank test below catches the push, so special goes unused there.
                const int special = code == 0 ? SpecialEnPassant : SpecialNone;
                if (SquareMask[dst] & LastRank[s]) {
                    lastSpecial = SpecialPromotion;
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

// A set bit in alreadymoved means the right is lost. With home at 4 (e1), the short side needs a
// rook on 7 and squares 4, 5 and 6 unattacked; the long side needs a rook on 0 and 4, 3 and 2
// unattacked. Square 1 may be attacked, since the king never crosses it.
int CastlingOpen(const Position* p, bool kingSide) {
    const int s = p->sideToMove;
    const int home = KingHome(s);
    const int step = kingSide ? 1 : -1;
    const int rookHome = kingSide ? home + 3 : home - 4;
    const Bitboard path = kingSide ? CastlePathShort[s] : CastlePathLong[s];
    const uint8_t right = kingSide ? CastleShortLost : CastleLongLost;
    return p->kingSquare[s] == home && (p->rooks[s] & SquareMask[rookHome]) && !(p->allPieces & path) &&
           !(p->alreadymoved[s] & right) && !IsAttacked(p, home) && !IsAttacked(p, home + step) &&
           !IsAttacked(p, home + 2 * step);
}

static int CastlingMoves(const Position* p, Move* moves, int count) {
    const int home = KingHome(p->sideToMove);
    if (CastlingOpen(p, true)) moves[count++] = MakeMove(King, home, home + 2, SpecialCastling);
    if (CastlingOpen(p, false)) moves[count++] = MakeMove(King, home, home - 2, SpecialCastling);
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
                // Non-empty targets prove the single step is free, so a pawn cannot jump a
                // blocker: from 12 (e2), 20 must be empty before 28 is tried.
                if ((SquareMask[src] & StartRank[s]) && targets) {
                    const int twoAhead = s == White ? src + 16 : src - 16;
                    targets |= SquareMask[twoAhead] & empty;
                }
                FOR_EACH_SQUARE(dst, targets) {
                    const int special =
                        (dst - src == 16 || src - dst == 16) ? SpecialDoublePush : SpecialNone;
                    moves[count++] = MakeMove(Pawn, src, dst, special);
                }
                // Goes to the next piece; falling to the shared loop would add the pawn moves
                // again without their special.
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

int GenerateLegal(Position* p, Move* moves) {
    Move pseudo[MaxMoves];
    const int count = GenerateN(p, pseudo, GenerateAP(p, pseudo, 0));
    int legal = 0;
    for (int i = 0; i < count; i++) {
        // A king capture only exists where the previous move was illegal.
        if (MoveCaptured(pseudo[i]) == King) continue;
        MoveBackup backup;
        DoMove(p, pseudo[i], &backup);
        // DoMove leaves sideToMove unchanged, so this tests the mover's own king; Perft flips the
        // side separately.
        if (!IsAttacked(p, p->kingSquare[p->sideToMove])) moves[legal++] = pseudo[i];
        UndoMove(p, &backup);
    }
    return legal;
}
