// selfcheck.cpp - the consistency checks of the Position record.
#include "board/bitboard.h"
#include "board/rules.h"
#include "types.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace {

// Writes the reason of a fault and returns 0, so that a check reads
// "return Fault(...)".
__attribute__((format(printf, 3, 4))) int Fault(char* why, size_t whySize, const char* format, ...) {
    // A caller that only wants the verdict may pass null or size zero; the result is 0 either way,
    // and a long reason is cut to fit.
    if (why && whySize > 0) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(why, whySize, format, arguments);
        va_end(arguments);
    }
    return 0;
}

const char* const KindNames[8] = {"empty", "pawns",  "knights", "bishops",
                                  "rooks", "queens", "kings",   "code 7"};

}  // namespace

// Recounts from the board first, then compares the kept fields one by one and stops at the first
// difference. The recount reads the board array alone, so a wrong bitboard cannot confirm itself,
// and nothing in the position is changed.
int PositionIsConsistent(const Position* p, char* why, size_t whySize) {
    if (p->sideToMove != White && p->sideToMove != Black)
        return Fault(why, whySize, "side to move is %d", p->sideToMove);

    // The recount, in the board's own terms.
    Bitboard side[2] = {}, kind[2][8] = {};
    int32_t material[2] = {}, pawns[2] = {}, kings[2] = {};
    int kingAt[2] = {-1, -1};
    for (int sq = 0; sq < 64; sq++) {
        const int code = p->board[sq];
        if (code == 0) continue;
        // Must come before the code is used as an index: MaterialValue has entries for 0 to 6
        // only, so a 7 or -7 would read past its end.
        if (code < -King || code > King) return Fault(why, whySize, "piece code %d on square %d", code, sq);
        const int s = code > 0 ? White : Black;
        const int k = KindOf(code);
        side[s] |= SquareMask[sq];
        kind[s][k] |= SquareMask[sq];
        if (k == Pawn) pawns[s]++;
        if (k == King) kings[s]++, kingAt[s] = sq;
        material[s] += MaterialValue[k];
    }

    for (int s = 0; s < 2; s++) {
        if (p->sidePieces[s] != side[s])
            return Fault(why, whySize, "sidePieces[%d] %016" PRIx64 ", the board says %016" PRIx64, s,
                         p->sidePieces[s], side[s]);
        // Slots 0 and 7 are included although the recount never fills them, so a stray bit left
        // there counts as a fault.
        for (int k = Empty; k <= 7; k++) {
            const Bitboard kept = p->pieces[k][s];
            if (kept != kind[s][k])
                return Fault(why, whySize, "%s[%d] %016" PRIx64 ", the board says %016" PRIx64, KindNames[k],
                             s, kept, kind[s][k]);
        }
        if (p->material[s] != material[s])
            return Fault(why, whySize, "material[%d] %d, the board says %d", s, p->material[s], material[s]);
        if (p->pawnCount[s] != pawns[s])
            return Fault(why, whySize, "pawnCount[%d] %d, the board says %d", s, p->pawnCount[s], pawns[s]);
        // Tested before the square is compared, because kingAt holds just the last king found, or
        // -1 when there is none.
        if (kings[s] != 1) return Fault(why, whySize, "side %d has %d kings", s, kings[s]);
        if (p->kingSquare[s] != kingAt[s])
            return Fault(why, whySize, "kingSquare[%d] %d, the king stands on %d", s, p->kingSquare[s],
                         kingAt[s]);
        if (p->alreadymoved[s] > CastleBothLost)
            return Fault(why, whySize, "castling flags[%d] %d", s, p->alreadymoved[s]);
        // A right kept has its king and its rook at home.
        for (int wing : {WingShort, WingLong}) {
            // A set bit means the right is lost: flags of 1 skip the short wing and still test the
            // long one.
            if (p->alreadymoved[s] & (wing == WingShort ? CastleShortLost : CastleLongLost)) continue;
            const int rook = p->castling.rookHome[s][wing];
            if (p->kingSquare[s] != p->castling.kingHome[s] || p->board[rook] != (s == White ? Rook : -Rook))
                return Fault(why, whySize, "castling right %d of side %d without its king and rook at home",
                             wing, s);
        }
    }
    if (p->allPieces != (side[White] | side[Black]))
        return Fault(why, whySize, "allPieces %016" PRIx64 ", the board says %016" PRIx64, p->allPieces,
                     side[White] | side[Black]);

    // The square a double step has just crossed: empty, with the pawn that
    // made the step right behind it. An en-passant capture removes that pawn.
    const int ep = p->epSquare;
    if (ep != 0) {
        if (ep < 0 || ep > 63 || (Rank(ep) != 2 && Rank(ep) != 5))
            return Fault(why, whySize, "en-passant square %d", ep);
        // Ranks count from 0. For e3, square 20 on rank 2, a white pawn must stand on 28 (e4); for
        // e6, square 44 on rank 5, a black pawn on 36 (e5). The rank test above keeps both results
        // on the board.
        const int pawnAt = Rank(ep) == 2 ? ep + 8 : ep - 8;
        const int8_t pawn = int8_t(Rank(ep) == 2 ? Pawn : -Pawn);
        if (p->board[ep] != 0 || p->board[pawnAt] != pawn)
            return Fault(why, whySize, "en-passant square %d without the pawn that stepped over it", ep);
    }

    // Last: the key covers everything above.
    const HashKey key = ComputeHashKey(p);
    if (p->hashKey != key)
        return Fault(why, whySize, "hashKey %016" PRIx64 ", the position's key is %016" PRIx64, p->hashKey,
                     key);
    const HashKey pawnKey = ComputePawnKey(p);
    if (p->pawnKey != pawnKey)
        return Fault(why, whySize, "pawnKey %016" PRIx64 ", the pawns' key is %016" PRIx64, p->pawnKey,
                     pawnKey);
    return 1;
}

// Tests the counters in an order that lets each lean on the one before: the ply bounds are proved
// before gamePly indexes the key history.
int GameStateIsConsistent(const Position* p, char* why, size_t whySize) {
    if (!PositionIsConsistent(p, why, whySize)) return 0;
    if (p->ply != 1) return Fault(why, whySize, "ply %d between game moves", p->ply);
    if (p->moveNumber < 1) return Fault(why, whySize, "move number %d", p->moveNumber);
    // Move 3 with Black to move must give 2 x 3 - 2 + 1 = 5.
    if (p->gamePly != GamePlyFor(p, p->sideToMove))
        return Fault(why, whySize, "gamePly %d, move %d with side %d to move", p->gamePly, p->moveNumber,
                     p->sideToMove);
    // The move that reaches the last ply of the record is the last one made.
    if (p->setupPly < 0 || p->setupPly > p->gamePly || p->gamePly > MaxGamePlies)
        return Fault(why, whySize, "gamePly %d, set up at %d, record of %d", p->gamePly, p->setupPly,
                     MaxGamePlies);
    // Both ends are allowed: StartGameRecord sets all three plies equal.
    if (p->lastIrreversible < p->setupPly || p->lastIrreversible > p->gamePly)
        return Fault(why, whySize, "last irreversible ply %d outside %d..%d", p->lastIrreversible,
                     p->setupPly, p->gamePly);
    if (p->halfmoveClock < 0) return Fault(why, whySize, "halfmove clock %d", p->halfmoveClock);
    const HashKey stored = p->keyHistory[p->gamePly];
    // FlipSide has toggled sideKey since the entry's form was fixed, so one more XOR gives the
    // pre-flip key; comparing hashKey directly would fail on a correct record.
    if (stored != (p->hashKey ^ ZobristKeys.sideKey))
        return Fault(why, whySize, "key history at ply %d holds %016" PRIx64 ", not the current key",
                     p->gamePly, stored);
    return 1;
}
