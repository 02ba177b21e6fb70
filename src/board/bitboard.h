// bitboard.h - the board tables built at start-up, the line indexes and the
// sliding-attack look-ups, and the bit loops.
#pragma once

#include <bit>
#include <initializer_list>
#if defined(__BMI2__)
#include <immintrin.h>
#endif

#include "types.h"

// Builds every table below (once, at start-up).
void InitBoardTables();
// Prints the squares of a bitboard, rank 1 first: "1" for a set one, "x" else.
void PrintBitboard(Bitboard bitboard);

// ---------------------------------------------------------------------------
// Board tables (built once by InitBoardTables, read-only afterwards)

extern Bitboard SquareMask[64];
extern Bitboard RankMask[8];
extern Bitboard FileMask[8];
extern Bitboard AheadMask[2][8];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard PawnPush[64][2];
extern Bitboard PawnAttacks[64][2];

// Diagonal geometry, fixed at compile time. The a1-h8 diagonal through sq
// starts on rank 1 or on the a-file and climbs one file to the right per rank;
// the h1-a8 diagonal starts on rank 1 or on the h-file and climbs to the left.
// square[k][sq] is the k-th square from that low end (0 beyond the length).
struct DiagonalGeometry {
    int32_t length[64];
    int32_t square[8][64];
};

constexpr DiagonalGeometry MakeDiagonals(int fileStep) {
    DiagonalGeometry g{};
    for (int sq = 0; sq < 64; sq++) {
        int r = sq >> 3, f = sq & 7;
        while (r > 0 && f - fileStep >= 0 && f - fileStep <= 7) r--, f -= fileStep;
        int k = 0;
        for (; r <= 7 && f >= 0 && f <= 7; r++, f += fileStep, k++) g.square[k][sq] = r * 8 + f;
        g.length[sq] = k;
    }
    return g;
}

inline constexpr DiagonalGeometry DiagA1H8 = MakeDiagonals(+1);
inline constexpr DiagonalGeometry DiagH1A8 = MakeDiagonals(-1);
inline constexpr const int32_t (&DiagA1H8Length)[64] = DiagA1H8.length;
inline constexpr const int32_t (&DiagA1H8Square)[8][64] = DiagA1H8.square;
inline constexpr const int32_t (&DiagH1A8Length)[64] = DiagH1A8.length;
inline constexpr const int32_t (&DiagH1A8Square)[8][64] = DiagH1A8.square;
static_assert(DiagA1H8Length[B1] == 7 && DiagA1H8Square[6][B1] == H7);
static_assert(DiagH1A8Length[H7] == 2 && DiagH1A8Square[1][H7] == G8);

// Masks of the two diagonals through a square and the file of the lowest
// square of each (used to collapse a diagonal into its 8-bit line index).
extern Bitboard DiagA1H8Mask[64];
extern Bitboard DiagH1A8Mask[64];
extern uint8_t DiagA1H8Shift[64];
extern uint8_t DiagH1A8Shift[64];
extern uint8_t ReverseByte[256];
// For two squares on one line: every square of that line, and the squares
// strictly between the two. Both 0 for squares on no common line.
extern Bitboard LineThrough[64][64];
extern Bitboard BetweenMask[64][64];

// ---------------------------------------------------------------------------
// Line indexes: the 8-bit occupancy of one line through sq, bit k standing for
// the k-th square of the line as the sliding tables number them. Each is a
// shift and a mask, or a mask and one multiplication that gathers the line's
// bits into the top byte.

inline int RankIndex(Bitboard occ, int sq) { return int((occ >> (8 * Rank(sq))) & 255); }

inline int FileIndex(Bitboard occ, int sq) {
    // Bit 8k of the shifted file lands on bit 56 + k.
    return int((((occ >> File(sq)) & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56);
}

inline int DiagA1H8Index(Bitboard occ, int sq) {
    // Each square of the diagonal has its own file: folding the ranks onto the
    // top byte gives the squares by file, counted from the diagonal's low end.
    return int((((occ & DiagA1H8Mask[sq]) * 0x0101010101010101ULL) >> 56) >> DiagA1H8Shift[sq]);
}

inline int DiagH1A8Index(Bitboard occ, int sq) {
    // This diagonal runs from the h-file side towards the a-file, so its
    // squares come out of the fold in reverse order.
    return ReverseByte[((occ & DiagH1A8Mask[sq]) * 0x0101010101010101ULL) >> 56] >> DiagH1A8Shift[sq];
}

// The diagonal attacks by the inner six squares' occupancy of each diagonal,
// counted by file (the end squares never stop a slider short of themselves):
// 64 entries a square instead of 256, so both tables stay in the cache.
extern Bitboard DiagA1H8Inner[64][64];
extern Bitboard DiagH1A8Inner[64][64];

inline int DiagonalInnerIndex(Bitboard occ, Bitboard diagonal) {
    // Every square of a diagonal has its own file, so the fold onto the top
    // byte has no carries; the extra doubling drops file a off the bottom.
    return int(((occ & diagonal) * 0x0202020202020202ULL) >> 58);
}

inline Bitboard DiagonalAttacksByLines(Bitboard occ, int sq) {
    return DiagA1H8Inner[sq][DiagonalInnerIndex(occ, DiagA1H8Mask[sq])] |
           DiagH1A8Inner[sq][DiagonalInnerIndex(occ, DiagH1A8Mask[sq])];
}

#if defined(__BMI2__)
// With the processor's bit extract both diagonals are one look-up: the
// squares that can stop a bishop (off the board's edge), packed by the
// instruction, index a block of the table per square (5248 entries in all),
// filled from the look-ups by line.
constexpr int DiagonalExtractEntries = 5248;
constexpr int DiagonalExtractTotal() {
    int total = 0;
    for (int sq = 0; sq < 64; sq++) {
        int blockers = 0;
        for (const DiagonalGeometry* g : {&DiagA1H8, &DiagH1A8})
            for (int k = 0; k < g->length[sq]; k++) {
                const int t = g->square[k][sq];
                blockers += t != sq && (t >> 3) % 7 != 0 && (t & 7) % 7 != 0;
            }
        total += 1 << blockers;
    }
    return total;
}
static_assert(DiagonalExtractTotal() == DiagonalExtractEntries);
extern Bitboard DiagonalBlockers[64];
extern int32_t DiagonalOffset[64];
extern Bitboard DiagonalExtracted[DiagonalExtractEntries];

inline Bitboard DiagonalAttacks(Bitboard occ, int sq) {
    return DiagonalExtracted[DiagonalOffset[sq] + _pext_u64(occ, DiagonalBlockers[sq])];
}
#else
inline Bitboard DiagonalAttacks(Bitboard occ, int sq) { return DiagonalAttacksByLines(occ, sq); }
#endif

// The rank and file attacks by the inner six squares' occupancy of each line
// (bit k standing for the line's square k + 1), as the diagonals have them.
extern Bitboard RankInner[64][64];
extern Bitboard FileInner[64][64];

inline Bitboard RankAttacksOf(Bitboard occ, int sq) { return RankInner[sq][(RankIndex(occ, sq) >> 1) & 63]; }
inline Bitboard FileAttacksOf(Bitboard occ, int sq) {
#if defined(__BMI2__)
    // The file's inner six squares, packed in rank order: the same index.
    return FileInner[sq][_pext_u64(occ, 0x0001010101010100ULL << File(sq))];
#else
    return FileInner[sq][(FileIndex(occ, sq) >> 1) & 63];
#endif
}

inline Bitboard StraightAttacks(Bitboard occ, int sq) {
    return FileAttacksOf(occ, sq) | RankAttacksOf(occ, sq);
}

inline int CountBits(Bitboard b) {
#if defined(__POPCNT__)
    return std::popcount(b);
#else
    // Without the processor's instruction std::popcount becomes a library
    // call; this sum of bit fields is faster and needs nothing.
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
}
inline int FirstSquare(Bitboard b) { return std::countr_zero(b); }
inline int LastSquare(Bitboard b) { return 63 - std::countl_zero(b); }

// Iterate the set squares of a bitboard in increasing order.
#define FOR_EACH_SQUARE(sq, bitboard)                                            \
    for (Bitboard bits_##sq = (bitboard); bits_##sq; bits_##sq &= bits_##sq - 1) \
        if (const int sq = FirstSquare(bits_##sq); true)
