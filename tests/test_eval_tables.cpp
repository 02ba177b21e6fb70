// test_eval_tables.cpp - the evaluation's fixed data: mirrored piece-square
// tables, the square sets, and KingDangerScore under its three options.
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "eval/eval.h"
#include "options.h"
#include "test_support.h"
#include "types.h"

namespace {
struct TableEntry {
    const char* name;
    int8_t (*table)[64];
    int square;  // White's square
    int value;   // White's value there, read off the diagrams
};

// One or two telling entries per table, taken from the diagrams by hand,
// plus the corners that catch a mirror done the wrong way.
const TableEntry TableEntries[] = {
    {"king g1", KingTable, G1, 23},       {"king e2", KingTable, E2, -15},
    {"king c1", KingTable, C1, 18},       {"king e8", KingTable, E8, 0},
    {"pawn e2", PawnTable, E2, 5},        {"pawn e7", PawnTable, E7, 45},
    {"pawn f4", PawnTable, F4, 2},        {"pawn g5", PawnTable, G5, -11},
    {"knight a1", KnightTable, A1, -16},  {"knight b1", KnightTable, B1, -8},
    {"knight c7", KnightTable, C7, 4},    {"bishop h6", BishopTable, H6, -4},
    {"bishop d3", BishopTable, D3, -4},   {"bishop e3", BishopTable, E3, -1},
    {"bishop c8", BishopTable, C8, 0},    {"rook d5", RookTable, D5, 6},
    {"rook c8", RookTable, C8, 4},        {"queen a4", QueenTable, A4, -10},
    {"queen d5", QueenTable, D5, 12},     {"queen b1", QueenTable, B1, -8},
    {"outpost d4", OutpostTable, D4, 20}, {"outpost d5", OutpostTable, D5, 16},
    {"outpost c6", OutpostTable, C6, 8},  {"outpost b5", OutpostTable, B5, 2},
};

TEST(EvalTables, WhiteValuesAndTheirBlackMirrors) {
    InitTestTables();
    for (const TableEntry& e : TableEntries) {
        EXPECT_EQ(e.table[White][e.square], e.value) << e.name;
        EXPECT_EQ(e.table[Black][e.square ^ 56], e.value) << e.name << " (Black's mirrored square)";
    }
    int8_t(*tables[])[64] = {KingTable, PawnTable,  KnightTable, BishopTable,
                             RookTable, QueenTable, OutpostTable};
    for (auto table : tables)
        for (int sq = 0; sq < 64; sq++) EXPECT_EQ(table[White][sq], table[Black][sq ^ 56]) << sq;
}

TEST(EvalTables, SquareSets) {
    InitTestTables();
    auto set = [](std::initializer_list<int> squares) {
        Bitboard b = 0;
        for (int sq : squares) b |= SquareMask[sq];
        return b;
    };
    EXPECT_EQ(MinorHomeSquares[White], set({B1, C1, F1, G1}));
    EXPECT_EQ(MinorHomeSquares[Black], set({B8, C8, F8, G8}));
    EXPECT_EQ(BishopCageQueenside[White], set({B2, D2}));
    EXPECT_EQ(BishopCageQueenside[Black], set({B7, D7}));
    EXPECT_EQ(BishopCageKingside[White], set({E2, G2}));
    EXPECT_EQ(BishopCageKingside[Black], set({E7, G7}));
    EXPECT_EQ(FianchettoQueenside[White], set({A1, B2, C1}));
    EXPECT_EQ(FianchettoQueenside[Black], set({A8, B7, C8}));
    EXPECT_EQ(FianchettoKingside[White], set({F1, G2, H1}));
    EXPECT_EQ(FianchettoKingside[Black], set({F8, G7, H8}));
    EXPECT_EQ(SeventhRankEdgeA, set({A2, A7}));
    EXPECT_EQ(SeventhRankEdgeH, set({H2, H7}));
}

struct DangerCase {
    int care1, care2, limit;
    int index, expected;
};

const DangerCase DangerCases[] = {
    // The defaults: the start of the curve, its middle and the cap.
    {90, 20, 200, 0, 0},
    {90, 20, 200, 1, 16},
    {90, 20, 200, 2, 30},
    {90, 20, 200, 3, 42},
    {90, 20, 200, 4, 52},
    {90, 20, 200, 5, 62},
    {90, 20, 200, 6, 70},
    {90, 20, 200, 7, 78},
    {90, 20, 200, 8, 85},
    {90, 20, 200, 9, 92},
    {90, 20, 200, 10, 98},
    {90, 20, 200, 20, 144},
    {90, 20, 200, 41, 199},
    {90, 20, 200, 42, 200},
    {90, 20, 200, 100, 200},
    // A gentler first factor never reaches the cap.
    {45, 20, 200, 5, 31},
    {45, 20, 200, 10, 49},
    {45, 20, 200, 100, 137},
    // The widest shape the options allow: 200 ln 201 = 1060.6, truncated.
    {200, 200, 1500, 100, 1060},
    // Any factor or the cap at zero makes king danger free.
    {0, 20, 200, 100, 0},
    {90, 0, 200, 100, 0},
    {90, 20, 0, 100, 0},
    {90, 20, 0, 1, 0},
};

TEST(EvalTables, KingDangerScoreFollowsTheOptions) {
    InitTestTables();
    const EngineOptionSet saved = EngineOptions;
    for (const DangerCase& c : DangerCases) {
        EngineOptions.kingSafetyCare1 = c.care1;
        EngineOptions.kingSafetyCare2 = c.care2;
        EngineOptions.kingSafetyUpperLimit = c.limit;
        BuildKingDangerTable();
        EXPECT_EQ(KingDangerScore[c.index], c.expected)
            << c.care1 << "/" << c.care2 << "/" << c.limit << " entry " << c.index;
        for (int i = 1; i <= 100; i++) ASSERT_GE(KingDangerScore[i], KingDangerScore[i - 1]) << i;
        ASSERT_LE(KingDangerScore[100], c.limit);
    }
    EngineOptions = saved;
    BuildKingDangerTable();
    EXPECT_EQ(KingDangerScore[8], 85);
}
}  // namespace
