// init.cpp - the random generator, the Zobrist keys drawn from it, and the
// keys of a whole position made from them (which the self-check compares
// with the keys the moves keep).
#include <initializer_list>

#include "board/bitboard.h"
#include "board/rules.h"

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
    // Drawn from a generator of their own (splitmix64), so that the shared
    // stream, and with it every key and choice drawn before, stays as it was.
    uint64_t state = 0x960C0A571E5ULL;
    for (int side = 0; side < 2; side++) {
        for (int sq = 0; sq < 64; sq++) {
            uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            ZobristKeys.castleRookKey[side][sq] = z ^ (z >> 31);
        }
        for (int corner : {A1, H1, A8, H8}) ZobristKeys.castleRookKey[side][corner] = 0;
    }
}

// A side's rights in the key as a whole position's key has them: the flags'
// key and, for each right kept, the key of its rook's home.
HashKey CastlingKey(int side, int flags, int shortRook, int longRook) {
    HashKey key = ZobristKeys.castleKey[side][flags & CastleBothLost];
    if (!(flags & CastleShortLost)) key ^= ZobristKeys.castleRookKey[side][shortRook];
    if (!(flags & CastleLongLost)) key ^= ZobristKeys.castleRookKey[side][longRook];
    return key;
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
    // From the homes, not from the set-up's table of keys, which DoMove reads.
    for (int side : {Black, White})
        key ^= CastlingKey(side, p->alreadymoved[side], p->castling.rookHome[side][WingShort],
                           p->castling.rookHome[side][WingLong]);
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
