// The strength levels' formulas: the node budget and the margin of each
// level, the budget put into a search's limits, and the weighted choice among
// the lines, drawn with a fixed seed.
#include <gtest/gtest.h>

#include <cstdint>

#include "options.h"
#include "platform/output.h"
#include "search/search.h"
#include "types.h"

namespace {

// The budget doubles every 225 points from 800, every 150 from 1100 and every
// 100 from 1350, from 1429 nodes at 800.
TEST(Strength, NodeBudgetByLevel) {
    struct {
        int elo;
        int64_t nodes;
    } cases[] = {
        {800, 1429},   {1000, 2646},  {1100, 3600},  {1250, 7201},
        {1350, 11432}, {1450, 22864}, {1650, 91456}, {1750, 182912},
    };
    for (const auto& c : cases) EXPECT_EQ(StrengthNodes(c.elo), c.nodes) << c.elo;
    for (int elo = 1350; elo + 100 <= 1750; elo += 100)
        EXPECT_EQ(StrengthNodes(elo + 100), 2 * StrengthNodes(elo)) << elo;
    for (int elo = 800; elo < 1750; elo++) EXPECT_LE(StrengthNodes(elo), StrengthNodes(elo + 1)) << elo;
}

// 12 centipawns per 100 points below 1770, rounded down, never below 0.
TEST(Strength, MarginByLevel) {
    struct {
        int elo, margin;
    } cases[] = {{800, 116}, {1100, 80}, {1350, 50}, {1700, 8}, {1750, 2}, {1770, 0}, {1800, 0}};
    for (const auto& c : cases) EXPECT_EQ(StrengthMargin(c.elo), c.margin) << c.elo;
}

// Only a UCI engine with UCI_LimitStrength on and UCI_Elo below its top is
// weakened; its budget caps a node limit and is the limit when there is none.
TEST(Strength, BudgetGoesIntoTheLimits) {
    struct {
        int mode, limit, elo;
        bool hasNodes;
        int64_t nodes;
        bool hasNodesAfter;
        int64_t nodesAfter;
    } cases[] = {
        {ModeUci, 1, 1350, false, 0, true, 11432},    {ModeUci, 1, 1350, true, 5000, true, 5000},
        {ModeUci, 1, 1350, true, 20000, true, 11432}, {ModeUci, 1, 1750, false, 0, false, 0},
        {ModeUci, 0, 1350, false, 0, false, 0},       {ModeConsole, 1, 1350, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        InterfaceMode = c.mode;
        EngineOptions.limitStrength = c.limit;
        EngineOptions.elo = c.elo;
        SearchLimitSet limits = {};
        limits.hasNodes = c.hasNodes;
        limits.nodes = c.nodes;
        ApplyStrengthLimit(&limits);
        EXPECT_EQ(limits.hasNodes, c.hasNodesAfter) << c.mode << " " << c.limit << " " << c.elo;
        EXPECT_EQ(limits.nodes, c.nodesAfter) << c.mode << " " << c.limit << " " << c.elo;
    }
    InterfaceMode = ModeConsole;
    EngineOptions = DefaultEngineOptions();
}

// The published first outputs of splitmix64 from the seed 1234567.
TEST(Strength, GeneratorIsSplitmix64) {
    uint64_t state = 1234567;
    for (uint64_t expected : {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                              4593380528125082431ULL, 16408922859458223821ULL})
        EXPECT_EQ(NextRandom(&state), expected);
}

RootLine Line(Move root, int score, int depth = 5, int length = 3) {
    RootLine line = {};
    line.moves[1] = root;
    line.score = score;
    line.depth = depth;
    line.length = length;
    return line;
}

constexpr Move A = MakeMove(Knight, G1, F3), B = MakeMove(Pawn, E2, E4), C = MakeMove(Pawn, D2, D4),
               D = MakeMove(Knight, B1, C3), E = MakeMove(Pawn, C2, C4);

// With margin 50 and the best line at 100: weights 51 (gap 0), 46 (gap 5) and
// 31 (gap 20); a line 60 behind, a line not found in this search, a line
// without a move, a line above the best and a mate are never chosen.
TEST(Strength, WeightedChoiceFollowsTheWeights) {
    const RootLine lines[] = {Line(A, 100),   Line(B, 95),       Line(C, 80),  Line(D, 40),
                              Line(E, 99, 0), Line(E, 98, 5, 0), Line(E, 120), Line(E, MateValue - 5)};
    const int count = int(sizeof lines / sizeof lines[0]);
    uint64_t state = 20261225;
    int chosen[count] = {};
    const int draws = 12800;
    for (int i = 0; i < draws; i++) {
        const int k = ChooseWeightedLine(lines, count, A, 50, &state);
        ASSERT_GE(k, 0);
        chosen[k]++;
    }
    const int weights[] = {51, 46, 31};
    for (int k = 0; k < 3; k++) EXPECT_NEAR(chosen[k], draws * weights[k] / 128, 250) << k;
    for (int k = 3; k < count; k++) EXPECT_EQ(chosen[k], 0) << k;
    // The same seed draws the same lines.
    uint64_t again = 7, first = 7;
    int sequence[16];
    for (int& k : sequence) k = ChooseWeightedLine(lines, count, A, 50, &first);
    for (int k : sequence) EXPECT_EQ(ChooseWeightedLine(lines, count, A, 50, &again), k);
    // Worked out apart from the engine from the generator's numbers: % 128 below 51
    // the first line, below 97 the second, else the third.
    const int pinned[16] = {1, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 0, 1, 0, 2, 2};
    for (int i = 0; i < 16; i++) EXPECT_EQ(sequence[i], pinned[i]) << i;
}

// A margin of 0 keeps the best line alone; no choice is made when the move
// to play has no line, or when its line is a mate.
TEST(Strength, WeightedChoiceWithoutAChoice) {
    const RootLine lines[] = {Line(A, 100), Line(B, 99), Line(C, MateValue - 3)};
    uint64_t state = 1;
    for (int i = 0; i < 50; i++) EXPECT_EQ(ChooseWeightedLine(lines, 3, A, 0, &state), 0);
    EXPECT_EQ(ChooseWeightedLine(lines, 3, D, 50, &state), -1);
    EXPECT_EQ(ChooseWeightedLine(lines, 3, C, 50, &state), -1);
    const RootLine mated[] = {Line(A, 3 - MateValue), Line(B, 3 - MateValue)};
    EXPECT_EQ(ChooseWeightedLine(mated, 2, A, 50, &state), -1);
}

}  // namespace
