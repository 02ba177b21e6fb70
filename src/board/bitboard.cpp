// bitboard.cpp - the board tables: masks, step attacks and the
// sliding-attack tables indexed by line occupancy.
#include "board/bitboard.h"
#include "platform/output.h"
#include "types.h"

Bitboard SquareMask[64];
Bitboard RankMask[8];
Bitboard FileMask[8];
Bitboard AheadMask[2][8];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
Bitboard PawnPush[64][2];
Bitboard PawnAttacks[64][2];

Bitboard RankInner[64][64];
Bitboard FileInner[64][64];

Bitboard DiagA1H8Mask[64];
Bitboard DiagH1A8Mask[64];
uint8_t DiagA1H8Shift[64];
uint8_t DiagH1A8Shift[64];
uint8_t ReverseByte[256];
Bitboard DiagA1H8Inner[64][64];
Bitboard DiagH1A8Inner[64][64];
#if defined(__BMI2__)
Bitboard DiagonalBlockers[64];
int32_t DiagonalOffset[64];
Bitboard DiagonalExtracted[DiagonalExtractEntries];
#endif
Bitboard LineThrough[64][64];
Bitboard BetweenMask[64][64];

static int Distance(int a, int b) { return a > b ? a - b : b - a; }

// The squares a slider on sq reaches along one line whose squares are
// lineSquares[0..length-1], when the squares of the set bits of index are
// occupied: outwards in both directions up to the first occupied square.
static Bitboard WalkLine(const int* lineSquares, int length, int sq, int index) {
    int at = 0;
    while (lineSquares[at] != sq) at++;
    Bitboard reached = 0;
    for (int k = at + 1; k < length; k++) {
        reached |= SquareMask[lineSquares[k]];
        if (index & (1 << k)) break;
    }
    for (int k = at - 1; k >= 0; k--) {
        reached |= SquareMask[lineSquares[k]];
        if (index & (1 << k)) break;
    }
    return reached;
}

static void InitSingleBits() {
    for (int sq = 0; sq < 64; sq++) SquareMask[sq] = Bitboard(1) << sq;
}

static void InitLineMasks() {
    for (int i = 0; i < 8; i++) RankMask[i] = FileMask[i] = 0;
    for (int sq = 0; sq < 64; sq++) {
        RankMask[Rank(sq)] |= SquareMask[sq];
        FileMask[File(sq)] |= SquareMask[sq];
    }
    for (int r = 0; r < 8; r++) {
        AheadMask[White][r] = AheadMask[Black][r] = 0;
        for (int ahead = r + 1; ahead < 8; ahead++) {
            AheadMask[White][r] |= RankMask[ahead];
            AheadMask[Black][r] |= RankMask[7 - ahead];
        }
    }
}

static void InitStepTables() {
    for (int sq = 0; sq < 64; sq++) {
        KnightAttacks[sq] = KingAttacks[sq] = 0;
        for (int t = 0; t < 64; t++) {
            int dr = Distance(Rank(sq), Rank(t)), df = Distance(File(sq), File(t));
            if ((dr == 2 && df == 1) || (dr == 1 && df == 2)) KnightAttacks[sq] |= SquareMask[t];
            if (t != sq && dr <= 1 && df <= 1) KingAttacks[sq] |= SquareMask[t];
        }
    }
    for (int sq = 0; sq < 64; sq++) {
        PawnPush[sq][White] = PawnPush[sq][Black] = 0;
        PawnAttacks[sq][White] = PawnAttacks[sq][Black] = 0;
        if (sq <= 55) {
            PawnPush[sq][White] = SquareMask[sq + 8];
            if (File(sq) != 0) PawnAttacks[sq][White] |= SquareMask[sq + 7];
            if (File(sq) != 7) PawnAttacks[sq][White] |= SquareMask[sq + 9];
        }
        if (sq >= 8) {
            PawnPush[sq][Black] = SquareMask[sq - 8];
            if (File(sq) != 0) PawnAttacks[sq][Black] |= SquareMask[sq - 9];
            if (File(sq) != 7) PawnAttacks[sq][Black] |= SquareMask[sq - 7];
        }
    }
}

static void InitSlidingTables() {
    for (int sq = 0; sq < 64; sq++) {
        int rankSquares[8], fileSquares[8], a1h8[8], h1a8[8];
        for (int k = 0; k < 8; k++) {
            rankSquares[k] = Rank(sq) * 8 + k;
            fileSquares[k] = File(sq) + 8 * k;
            a1h8[k] = DiagA1H8Square[k][sq];
            h1a8[k] = DiagH1A8Square[k][sq];
        }
        // The end squares never stop a slider short of themselves.
        for (int inner = 0; inner < 64; inner++) {
            RankInner[sq][inner] = WalkLine(rankSquares, 8, sq, inner << 1);
            FileInner[sq][inner] = WalkLine(fileSquares, 8, sq, inner << 1);
        }
        // What the fast line indexes need: each diagonal as a mask and the
        // file of its low end (for h1-a8 counted on the reversed byte).
        DiagA1H8Mask[sq] = DiagH1A8Mask[sq] = 0;
        for (int k = 0; k < DiagA1H8Length[sq]; k++) DiagA1H8Mask[sq] |= SquareMask[a1h8[k]];
        for (int k = 0; k < DiagH1A8Length[sq]; k++) DiagH1A8Mask[sq] |= SquareMask[h1a8[k]];
        DiagA1H8Shift[sq] = uint8_t(File(a1h8[0]));
        DiagH1A8Shift[sq] = uint8_t(7 - File(h1a8[0]));
        // The diagonal tables by inner occupancy, bit k standing for file
        // k + 1, walked on the line index of that occupancy.
        for (int inner = 0; inner < 64; inner++) {
            Bitboard files = 0;
            for (int k = 0; k < 6; k++)
                if (inner & (1 << k)) files |= FileMask[k + 1];
            DiagA1H8Inner[sq][inner] =
                WalkLine(a1h8, DiagA1H8Length[sq], sq, DiagA1H8Index(files & DiagA1H8Mask[sq], sq));
            DiagH1A8Inner[sq][inner] =
                WalkLine(h1a8, DiagH1A8Length[sq], sq, DiagH1A8Index(files & DiagH1A8Mask[sq], sq));
        }
    }
}

#if defined(__BMI2__)
// Every occupancy of a square's blockers, spread back onto the board by the
// inverse instruction, gets the attacks the line tables give for it.
static void InitDiagonalExtract() {
    const Bitboard edges = RankMask[0] | RankMask[7] | FileMask[0] | FileMask[7];
    int32_t offset = 0;
    for (int sq = 0; sq < 64; sq++) {
        const Bitboard blockers = (DiagA1H8Mask[sq] | DiagH1A8Mask[sq]) & ~edges & ~SquareMask[sq];
        DiagonalBlockers[sq] = blockers;
        DiagonalOffset[sq] = offset;
        const int32_t size = int32_t(1) << CountBits(blockers);
        for (int32_t index = 0; index < size; index++)
            DiagonalExtracted[offset + index] =
                DiagonalAttacksByLines(_pdep_u64(uint64_t(index), blockers), sq);
        offset += size;
    }
}
#endif

static void InitReverseByte() {
    for (int b = 0; b < 256; b++) {
        int r = 0;
        for (int k = 0; k < 8; k++)
            if (b & (1 << k)) r |= 1 << (7 - k);
        ReverseByte[b] = uint8_t(r);
    }
}

// Two squares on one rank, file or diagonal: the whole line through both,
// and the squares strictly between them. Built from the empty-board attacks,
// so they agree with the sliding tables by construction.
static void InitLineTables() {
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            LineThrough[a][b] = BetweenMask[a][b] = 0;
            if (a == b) continue;
            for (int diagonal = 0; diagonal < 2; diagonal++) {
                auto attacks = [diagonal](Bitboard occ, int sq) {
                    return diagonal ? DiagonalAttacks(occ, sq) : StraightAttacks(occ, sq);
                };
                if (!(attacks(0, a) & SquareMask[b])) continue;
                LineThrough[a][b] = (attacks(0, a) & attacks(0, b)) | SquareMask[a] | SquareMask[b];
                BetweenMask[a][b] = attacks(SquareMask[b], a) & attacks(SquareMask[a], b);
            }
        }
    }
}

void InitBoardTables() {
    InitSingleBits();
    InitLineMasks();
    InitStepTables();
    InitReverseByte();
    InitSlidingTables();
#if defined(__BMI2__)
    InitDiagonalExtract();
#endif
    InitLineTables();
}

// The squares of a bitboard, rank 1 first: "1" for a set one, "x" else.
void PrintBitboard(Bitboard b) {
    for (int sq = 0; sq < 64; sq++) {
        PrintOut("%s", (b & SquareMask[sq]) ? "1" : "x");
        if ((sq & 7) == 7) PrintOut("\n");
    }
}
