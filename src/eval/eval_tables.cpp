// eval_tables.cpp - the evaluation's fixed data: piece-square tables, the
// square sets of the piece terms and the king-danger table with its options.
#include <cmath>
#include <initializer_list>

#include "eval/eval.h"
#include "eval/eval_work.h"
#include "options.h"
#include "types.h"

// Holds the numbers the evaluation looks up and fills in whatever is not written out as a literal.
// The piece tables start with only their Black half set, and the square sets and this array start
// at zero. BuildEvalTables must therefore run before any of them is read: it mirrors the White
// halves, builds the sets, then calls BuildKingDangerTable. That last step reads the engine
// options, so a change to them takes effect only when it runs again.
int KingDangerScore[101];

// Each table is stored for Black in square order a1..h8, which reads like a
// diagram of White's values with rank 8 on top; White's half is mirrored from
// it by InitEvalTables.

// clang-format off
int8_t KingTable[2][64] = {{
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0, -10, -15, -10,   0,   0,
      5,  10,  18,  -8,  -3,  -8,  23,  10,
}};

int8_t PawnTable[2][64] = {{
      0,   0,   0,   0,   0,   0,   0,   0,
     28,  28,  35,  42,  45,  35,  28,  28,
     -9,  -3,   7,  12,  15,   7,  -3,  -9,
    -10, -10,   6,   9,  10,   6, -11, -10,
    -11, -11,   4,   5,   6,   2, -11, -11,
    -11, -11,   0,   0,   1,   0, -11, -11,
     -6,  -6,   4,   5,   5,   4,  -6,  -6,
      0,   0,   0,   0,   0,   0,   0,   0,
}};

int8_t KnightTable[2][64] = {{
    -16, -16,  -8,  -8,  -8,  -8, -16, -16,
    -16, -16,   4,   4,   4,   4, -16, -16,
     -8,   2,   6,   6,   6,   6,   2,  -8,
     -8,   2,   6,   6,   6,   6,   2,  -8,
     -8,   2,   4,   4,   4,   4,   2,  -8,
     -8,   2,   2,   2,   2,   2,   2,  -8,
     -8,  -8,   0,   0,   0,   0,  -8,  -8,
    -16,  -8,  -8,  -8,  -8,  -8,  -8, -16,
}};

// Not symmetric from left to right: the a-file edge costs 8 on ranks where the h-file edge costs
// 4, so a mirror may swap ranks but not files.
int8_t BishopTable[2][64] = {{
    -16, -16,   0,   0,   0,   0, -16, -16,
    -16,   2,   4,   4,   4,   4,   2, -16,
     -8,   2,   6,   6,   6,   6,   2,  -4,
     -8,   2,   6,   6,   6,   6,   2,  -4,
     -8,   2,   4,   4,   4,   4,   2,  -4,
     -8,   2,   2,  -4,  -1,   2,   2,  -4,
    -16,   2,   0,   0,   0,   0,   2, -16,
    -16, -16,  -8,  -8,  -8,  -8, -16, -16,
}};

// Each row is the same, so a rook's value here depends on its file alone.
int8_t RookTable[2][64] = {{
      0,   0,   4,   6,   6,   4,   0,   0,
      0,   0,   4,   6,   6,   4,   0,   0,
      0,   0,   4,   6,   6,   4,   0,   0,
      0,   0,   4,   6,   6,   4,   0,   0,
      0,   0,   4,   6,   6,   4,   0,   0,
      0,   0,   4,   6,   6,   4,   0,   0,
      0,   0,   4,   6,   6,   4,   0,   0,
      0,   0,   4,   6,   6,   4,   0,   0,
}};

int8_t QueenTable[2][64] = {{
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   4,   5,   5,   4,   0,   0,
      0,   2,   4,  10,  10,   4,   2,   0,
      0,   2,  10,  12,  12,  10,   2,   0,
    -10,   2,  10,  12,  12,  10,   2, -10,
    -10, -10,   4,  10,  10,   4, -10, -10,
    -10,   2,   8,   8,   8,   8,   2, -10,
    -10,  -8,   0,   0,   0,   0,  -8, -10,
}};

// For White the nonzero rows are ranks 6, 5 and 4, with the peak of 20 on d4 and e4.
int8_t OutpostTable[2][64] = {{
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   8,  12,  12,   8,   0,   0,
      0,   2,  12,  16,  16,  12,   2,   0,
      0,   2,  12,  20,  20,  12,   2,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
      0,   0,   0,   0,   0,   0,   0,   0,
}};
// clang-format on

Bitboard MinorHomeSquares[2];
Bitboard BishopCageQueenside[2];
Bitboard BishopCageKingside[2];
Bitboard FianchettoQueenside[2];
Bitboard FianchettoKingside[2];
Bitboard SeventhRankEdgeA;
Bitboard SeventhRankEdgeH;

// Squares must be 0 to 63; an empty list gives 0 and a repeated square changes nothing. B2 and D2
// are bits 9 and 11, giving 0xA00.
static Bitboard Squares(std::initializer_list<int> squares) {
    Bitboard b = 0;
    // The cast widens the 1 before the shift; a plain int could not reach the upper ranks.
    for (int sq : squares) b |= Bitboard(1) << sq;
    return b;
}

// The Black halves are only read, so running this again gives the same tables.
void BuildEvalTables() {
    // A table left out of this list would keep a White half of zeros.
    int8_t(*tables[])[64] = {KingTable, PawnTable,  KnightTable, BishopTable,
                             RookTable, QueenTable, OutpostTable};
    // XOR with 56 flips the rank and keeps the file: White's e4 is 28, 28 ^ 56 is 36, Black's e5,
    // so a pawn on either scores 6.
    for (auto table : tables)
        for (int sq = 0; sq < 64; sq++) table[White][sq] = table[Black][sq ^ 56];

    MinorHomeSquares[White] = Squares({B1, C1, F1, G1});
    MinorHomeSquares[Black] = Squares({B8, C8, F8, G8});
    // The two squares diagonally in front of a bishop on c1, its only ways out; the kingside sets
    // do the same for f1.
    BishopCageQueenside[White] = Squares({B2, D2});
    BishopCageQueenside[Black] = Squares({B7, D7});
    BishopCageKingside[White] = Squares({E2, G2});
    BishopCageKingside[Black] = Squares({E7, G7});
    FianchettoQueenside[White] = Squares({A1, B2, C1});
    FianchettoQueenside[Black] = Squares({A8, B7, C8});
    FianchettoKingside[White] = Squares({F1, G2, H1});
    FianchettoKingside[Black] = Squares({F8, G7, H8});
    // Not indexed by side: each set holds the edge square of both colours' seventh ranks.
    SeventhRankEdgeA = Squares({A2, A7});
    SeventhRankEdgeH = Squares({H2, H7});
    BuildKingDangerTable();
}

// The curve rises steeply, then flattens. With care1 and care2 both 100, entry 100 is 100 * ln 2 =
// 69.3, stored as 69; a limit of 50 would make it 50. Entry 0 comes from ln 1, which is 0.
void BuildKingDangerTable() {
    const double care1 = EngineOptions.kingSafetyCare1;
    const int care2 = EngineOptions.kingSafetyCare2;
    const double limit = EngineOptions.kingSafetyUpperLimit;
    for (int i = 0; i <= 100; i++) {
        double value = care1 * std::log(1.0 + double(i * care2) / 100.0);
        if (value > limit) value = limit;
        KingDangerScore[i] = int(value);
    }
}
