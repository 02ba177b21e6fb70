// init.cpp - the random generator, the Zobrist keys drawn from it, and the
// keys of a whole position made from them (which the self-check compares
// with the keys the moves keep).
#include <initializer_list>

#include "bitboard.h"
#include "rules.h"

ZobristKeySet ZobristKeys;

// ---------------------------------------------------------------------------
// Random numbers: the classic runtime formula, so that every build draws the
// same 15-bit values (and so the same keys) for the same seed.

static uint32_t RandomState = 1;

void SeedRandom(uint32_t seed) { RandomState = seed; }

static uint64_t Random15() {
    RandomState = RandomState * 214013u + 2531011u;
    return (RandomState >> 16) & 0x7FFF;
}

uint64_t Random64() {
    uint64_t r1 = Random15(), r2 = Random15(), r3 = Random15(), r4 = Random15(), r5 = Random15();
    return r1 ^ (r2 << 15) ^ (r3 << 30) ^ (r4 << 45) ^ (r5 << 60);
}

void InitHashKeys() {
    ZobristKeys = ZobristKeySet{};
    for (int sq = 0; sq < 64; sq++) {
        for (int side = 0; side < 2; side++) {
            for (int kind = 1; kind <= 6; kind++) ZobristKeys.pieceKey[side][kind][sq] = Random64();
            // Drawn anew for every square; the pass for h8 leaves the values kept.
            for (int flags = 0; flags < 4; flags++) ZobristKeys.castleKey[side][flags] = Random64();
        }
        ZobristKeys.epKey[sq] = Random64();
    }
    ZobristKeys.sideKey = Random64();
}

HashKey ComputeHashKey(const Position* p) {
    HashKey key = 0;
    for (int sq = 0; sq < 64; sq++) {
        int code = p->board[sq];
        if (code == 0) continue;
        int side = code > 0 ? White : Black;
        int kind = KindOf(code);
        if (kind <= King) key ^= ZobristKeys.pieceKey[side][kind][sq];
    }
    key ^= ZobristKeys.castleKey[Black][p->alreadymoved[Black] & CastleBothLost];
    key ^= ZobristKeys.castleKey[White][p->alreadymoved[White] & CastleBothLost];
    if (p->epSquare != 0) key ^= ZobristKeys.epKey[p->epSquare];
    if (p->sideToMove == White) key ^= ZobristKeys.sideKey;
    return key;
}

HashKey ComputePawnKey(const Position* p) {
    HashKey key = 0;
    for (int side : {Black, White})
        FOR_EACH_SQUARE(sq, p->pieces[Pawn][side]) key ^= ZobristKeys.pieceKey[side][Pawn][sq];
    return key;
}
