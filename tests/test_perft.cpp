// Perft counts from published tables: the strongest check of the generators,
// DoMove, UndoMove and IsAttacked together.
#include <gtest/gtest.h>

#include <ostream>

#include "board/perft.h"
#include "test_support.h"
#include "types.h"

namespace {
// The standard test positions (initial, "Kiwipete", and positions 3 to 6 of
// the usual perft suite).
const PerftCase StandardCases[] = {
    {StartFen, 1, 20},
    {StartFen, 2, 400},
    {StartFen, 3, 8902},
    {StartFen, 4, 197281},
    {StartFen, 5, 4865609},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

class PerftStandard : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftStandard, MatchesPublishedCount) {
    EXPECT_EQ(CountPerft(GetParam()), GetParam().nodes) << GetParam().fen;
}

INSTANTIATE_TEST_SUITE_P(Suite, PerftStandard, ::testing::ValuesIn(StandardCases));
}  // namespace
