// Board tables: the published attack examples, and the fast line indexes
// against the defining loop over the line's squares.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>

#include "board/bitboard.h"
#include "board/rules.h"
#include "test_support.h"
#include "types.h"

namespace {
// Checks the board tables, bit counting and random keys against values worked out another way:
// hand-listed squares, a loop over a line's squares, a ray walk, a bit-by-bit count. Tests that
// read the tables call InitTestTables first, and random occupancies come from fixed seeds, so a
// failure repeats. The generator and the hash keys are shared state: a test that reseeds them must
// finish by seeding 20261221 and drawing the keys again.
Bitboard Set(std::initializer_list<int> squares) {
    Bitboard b = 0;
    // The one is widened before the shift; a plain int could not reach squares 32 to 63.
    for (int sq : squares) b |= Bitboard(1) << sq;
    return b;
}

TEST(Tables, AttackSetsOfTheExamples) {
    InitTestTables();
    EXPECT_EQ(RankInner[A1][0], Set({B1, C1, D1, E1, F1, G1, H1}));
    // Blockers stand on b1 and f1: the set includes them but nothing beyond, so a1, g1 and h1 are
    // missing.
    EXPECT_EQ(RankInner[D1][(1 << 0) | (1 << 4)], Set({B1, C1, E1, F1}));  // bit k: file k + 1
    EXPECT_EQ(FileInner[E4][0], Set({E1, E2, E3, E5, E6, E7, E8}));
    EXPECT_EQ(FileInner[E4][(1 << 1) | (1 << 5)], Set({E3, E5, E6, E7}));  // bit k: rank k + 1
    EXPECT_EQ(DiagA1H8Inner[H8][0], Set({A1, B2, C3, D4, E5, F6, G7}));
    EXPECT_EQ(DiagA1H8Inner[H8][1 << 5], Set({G7}));            // bit k: file k + 1
    EXPECT_EQ(DiagA1H8Inner[H8][(1 << 5) - 1], Set({G7, F6}));  // f6 stops it, whatever lies beyond
    EXPECT_EQ(DiagA1H8Inner[H8][1 << 4], Set({G7, F6}));
    // The diagonal through h7 holds just g8 besides, and a1 is alone on its own, so no index may
    // change these sets.
    for (int index = 0; index < 64; index++) {
        EXPECT_EQ(DiagH1A8Inner[H7][index], Set({G8}));
        EXPECT_EQ(DiagH1A8Inner[A1][index], 0u);
    }
    EXPECT_EQ(KnightAttacks[A1], Set({B3, C2}));
    EXPECT_EQ(KingAttacks[H8], Set({G7, G8, H7}));
    EXPECT_EQ(PawnAttacks[A2][White], Set({B3}));
    EXPECT_EQ(PawnAttacks[H7][Black], Set({G6}));
    EXPECT_EQ(PawnPush[E8][White], 0u);
    EXPECT_EQ(PawnPush[E2][White], Set({E3}));
    EXPECT_EQ(PawnPush[E1][Black], 0u);
    EXPECT_EQ(AheadMask[White][6], RankMask[7]);
    // The second index counts from the side's own back rank: 1 for Black is board rank index 6,
    // which leaves 0 to 5 ahead.
    EXPECT_EQ(AheadMask[Black][1],
              RankMask[0] | RankMask[1] | RankMask[2] | RankMask[3] | RankMask[4] | RankMask[5]);
    EXPECT_EQ(AheadMask[White][7], 0u);
    // The squares castling needs empty, from the standard set-up's homes.
    static Position p;
    NewGame(&p);
    EXPECT_EQ(p.castling.empty[White][WingLong], Set({B1, C1, D1}));
    EXPECT_EQ(p.castling.empty[Black][WingShort], Set({F8, G8}));
    // The king's walk includes its own square but not b1, which must be empty though the king does
    // not cross it.
    EXPECT_EQ(p.castling.walk[White][WingLong], Set({C1, D1, E1}));
}

// The line index as defined: bit k for each occupied k-th square of the line.
int DefinedIndex(Bitboard occ, const int* squares, int length) {
    int index = 0;
    for (int k = 0; k < length; k++)
        if (occ & SquareMask[squares[k]]) index |= 1 << k;
    return index;
}

// These indexes cover the whole line, with bit 0 on file a or rank 1, while the inner tables start
// at file b or rank 2.
TEST(Tables, FastLineIndexesEqualTheDefiningLoop) {
    InitTestTables();
    std::mt19937_64 random(7);
    for (int round = 0; round < 4000; round++) {
        // Sparse and dense occupancies alike.
        Bitboard occ = random();
        // On average 32 squares are occupied, about 16 after the AND and 48 after the OR.
        if (round % 3 == 1) occ &= random();
        if (round % 3 == 2) occ |= random();
        for (int sq = 0; sq < 64; sq++) {
            int rank[8], file[8], a1h8[8], h1a8[8];
            for (int k = 0; k < 8; k++) {
                rank[k] = Rank(sq) * 8 + k;
                file[k] = File(sq) + 8 * k;
                a1h8[k] = DiagA1H8Square[k][sq];
                h1a8[k] = DiagH1A8Square[k][sq];
            }
            ASSERT_EQ(RankIndex(occ, sq), DefinedIndex(occ, rank, 8));
            ASSERT_EQ(FileIndex(occ, sq), DefinedIndex(occ, file, 8));
            ASSERT_EQ(DiagA1H8Index(occ, sq), DefinedIndex(occ, a1h8, DiagA1H8Length[sq]));
            ASSERT_EQ(DiagH1A8Index(occ, sq), DefinedIndex(occ, h1a8, DiagH1A8Length[sq]));
        }
    }
}

TEST(Tables, SliderSetsEqualARayWalk) {
    InitTestTables();
    std::mt19937_64 random(11);
    // The order matters: entries 0 to 3 are the straight rays and 4 to 7 the diagonal ones, as the
    // two checks below combine them.
    const int directions[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int round = 0; round < 500; round++) {
        const Bitboard occ = random() & random();
        for (int sq = 0; sq < 64; sq++) {
            Bitboard rays[8] = {};
            for (int d = 0; d < 8; d++) {
                for (int r = Rank(sq) + directions[d][0], f = File(sq) + directions[d][1];
                     r >= 0 && r < 8 && f >= 0 && f < 8; r += directions[d][0], f += directions[d][1]) {
                    rays[d] |= SquareMask[r * 8 + f];
                    // The break comes after the square is added, so the first occupied square
                    // counts as attacked.
                    if (occ & SquareMask[r * 8 + f]) break;
                }
            }
            ASSERT_EQ(StraightAttacks(occ, sq), rays[0] | rays[1] | rays[2] | rays[3]);
            ASSERT_EQ(DiagonalAttacks(occ, sq), rays[4] | rays[5] | rays[6] | rays[7]);
        }
    }
}

TEST(Tables, SameSeedGivesSameKeys) {
    InitTestTables();
    SeedRandom(99);
    InitHashKeys();
    // This is a copy, because the next InitHashKeys overwrites the global set.
    const ZobristKeySet first = ZobristKeys;
    SeedRandom(99);
    InitHashKeys();
    EXPECT_EQ(std::memcmp(&first, &ZobristKeys, sizeof first), 0);
    EXPECT_EQ(ZobristKeys.pieceKey[White][0][E4], 0u);  // kind 0 is never drawn
    SeedRandom(100);
    InitHashKeys();
    EXPECT_NE(std::memcmp(&first, &ZobristKeys, sizeof first), 0);
    SeedRandom(20261221);  // back to the suite's keys
    InitHashKeys();
}

TEST(Tables, RandomDrawsFifteenBitValuesOfTheClassicFormula) {
    // state = state * 214013 + 2531011, draw = bits 16..30 of the state.
    SeedRandom(1);
    uint32_t state = 1;
    uint64_t r[5];
    for (auto& value : r) {
        // Unsigned arithmetic wraps at 32 bits as the formula needs. From 1 the state becomes
        // 2745024, and shifted right by 16 that is 41.
        state = state * 214013u + 2531011u;
        value = (state >> 16) & 0x7FFF;
    }
    EXPECT_EQ(r[0], 41u);  // the well-known first draw for seed 1
    // Four draws fill bits 0 to 59, so just the low four bits of the fifth survive the shift by
    // 60.
    EXPECT_EQ(Random64(), r[0] ^ (r[1] << 15) ^ (r[2] << 30) ^ (r[3] << 45) ^ (r[4] << 60));
    SeedRandom(20261221);
    InitHashKeys();
}
}  // namespace

namespace {
TEST(Tables, CountBitsCountsEveryBit) {
    std::mt19937_64 random(5);
    EXPECT_EQ(CountBits(0), 0);
    EXPECT_EQ(CountBits(~Bitboard(0)), 64);
    for (int i = 0; i < 10000; i++) {
        const Bitboard b = random() & random();
        int expected = 0;
        // Each square's bit is moved to the bottom and added, a slow count that shares nothing
        // with CountBits.
        for (int sq = 0; sq < 64; sq++) expected += (b >> sq) & 1;
        ASSERT_EQ(CountBits(b), expected);
    }
}
}  // namespace
