// test_eval_cache.cpp - the evaluation without a report takes the pawn terms
// from the pawn table; with the report it walks the pawns itself. Both must
// give the same value on every position, whatever the table held before.
#include <gtest/gtest.h>

#include <random>

#include "board/rules.h"
#include "eval/eval.h"
#include "test_eval_support.h"
#include "test_support.h"
#include "types.h"

namespace {

// Random games from positions rich in pawn play: promotions, passed pawns
// with kings and pieces in front of them, broken and intact king refuges.
const char* const Starts[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "4k3/pp3ppp/2n1b3/8/8/2N1B3/PP3PPP/4K3 w - - 0 20",
    "8/P6k/8/8/8/8/6pK/8 w - - 0 1",
};

TEST(EvalCache, TableAndReportAgreeOverRandomGames) {
    static Position p;
    std::mt19937 random(5);
    int compared = 0;
    for (const char* fen : Starts) {
        for (int game = 0; game < 12; game++) {
            SetupEval(&p, fen);
            for (int ply = 0; ply < 80; ply++) {
                int reported = 0;
                EvalReport(&p, &reported);
                // Twice: once filling the entry (or meeting an old one), once a sure hit.
                ASSERT_EQ(Evaluate(&p, 0), reported) << fen << " game " << game << " ply " << ply;
                ASSERT_EQ(Evaluate(&p, 0), reported) << fen << " game " << game << " ply " << ply;
                compared++;
                Move moves[MaxMoves];
                const int count = GenerateLegal(&p, moves);
                if (count == 0 || !MakeGameMove(&p, moves[random() % unsigned(count)])) break;
            }
        }
    }
    EXPECT_GT(compared, 2000);
}

}  // namespace
