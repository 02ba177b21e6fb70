// The consistency checks: they hold at every node of perft trees and along a
// game, and each kind of corruption is reported with what is wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "board/bitboard.h"
#include "board/notation.h"
#include "board/rules.h"
#include "test_support.h"
#include "types.h"

namespace {
// One fixture of the tree test: the position the walk starts from and the total it must come back
// with, which catches a walk that ends early without a fault.
struct TreeCase {
    const char* fen;
    uint64_t leaves;  // published perft count at depth 3
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its messages, so a failing case is named by its FEN.
[[maybe_unused]] void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.fen; }

const TreeCase TreeCases[] = {
    {StartFen, 8902},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 2812},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 9467},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 62379},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 89890},
};

// The perft walk of the search's convention (DoMove, then FlipSide into the
// child; back out the same way), checking after every step. Returns the
// legal leaves, or stops at the first fault with its reason in fault.
uint64_t CheckedWalk(Position* p, int depth, std::string* fault) {
    char why[160];
    Move moves[MaxMoves];
    // The first generator fills the list from index 0 and returns the new count; the second
    // appends from there, so count ends up covering both groups. The moves are only pseudo-legal
    // at this point.
    int count = GenerateAP(p, moves, 0);
    count = GenerateN(p, moves, count);
    uint64_t leaves = 0;
    for (int i = 0; i < count && fault->empty(); i++) {
        // A pseudo-legal move may take the king when the side that just moved left it attacked;
        // playing it would leave a position without a king.
        if (MoveCaptured(moves[i]) == King) continue;
        MoveBackup backup;
        DoMove(p, moves[i], &backup);
        if (!PositionIsConsistent(p, why, sizeof why)) *fault = std::string("after DoMove: ") + why;
        // DoMove leaves sideToMove on the mover, so this looks up the king of the side that has
        // just moved: if it is attacked, the move was illegal and is neither counted nor descended
        // into.
        if (fault->empty() && !IsAttacked(p, p->kingSquare[p->sideToMove])) {
            if (depth == 1) {
                // Leaves are counted before any FlipSide, so at the last depth only the forms
                // after DoMove and after UndoMove are checked.
                leaves++;
            } else {
                FlipSide(p);
                p->ply++;
                if (!PositionIsConsistent(p, why, sizeof why)) *fault = std::string("after FlipSide: ") + why;
                if (fault->empty()) leaves += CheckedWalk(p, depth - 1, fault);
                // These two steps run even when the child reported a fault, since UndoMove needs
                // the position in the form DoMove left it in.
                p->ply--;
                FlipSide(p);
            }
        }
        // Illegal moves are taken back here too. The check below is skipped once a fault is set,
        // so the first reason is not overwritten by a later one.
        UndoMove(p, &backup);
        if (fault->empty() && !PositionIsConsistent(p, why, sizeof why))
            *fault = std::string("after UndoMove: ") + why;
    }
    return leaves;
}

class SelfCheckTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(SelfCheckTree, HoldsAtEveryNodeOfTheDepthThreeTree) {
    // The object is shared by all parameters of this test; SetupFen starts it afresh for each one.
    static Position position;
    SetupFen(&position, GetParam().fen);
    char why[160] = "";
    ASSERT_TRUE(GameStateIsConsistent(&position, why, sizeof why)) << why;
    std::string fault;
    const uint64_t leaves = CheckedWalk(&position, 3, &fault);
    EXPECT_EQ(fault, "");
    // The whole tree was walked, not a part of it.
    EXPECT_EQ(leaves, GetParam().leaves);
    // The walk must have put everything back, including ply, which the game check wants at its
    // root value.
    EXPECT_TRUE(GameStateIsConsistent(&position, why, sizeof why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Standard, SelfCheckTree, ::testing::ValuesIn(TreeCases));

TEST(SelfCheckGame, HoldsAlongGameMovesAndTakeBacks) {
    static Position position;
    SetupFen(&position, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 3 7");
    char why[160] = "";
    // The first or the last legal move by turns: castling, captures and
    // promotions come up within these plies of this position.
    int made = 0;
    // Moves 0, 3, 6 and so on take the first legal move and the others the last, for example
    // first, last, last, first. The loop ends early if the game runs out of legal moves.
    for (; made < 40; made++) {
        Move legal[MaxMoves];
        const int count = GenerateLegal(&position, legal);
        if (count == 0) break;
        ASSERT_TRUE(MakeGameMove(&position, legal[made % 3 == 0 ? 0 : count - 1]));
        ASSERT_TRUE(GameStateIsConsistent(&position, why, sizeof why))
            << "after move " << made << ": " << why;
    }
    // Guards the fixture itself: a game that ended after a few plies would test next to nothing.
    ASSERT_GT(made, 10);
    // Each take-back lowers made, so reaching 0 shows that exactly as many moves could be taken
    // back as were played.
    while (TakeBackGameMove(&position)) {
        ASSERT_TRUE(GameStateIsConsistent(&position, why, sizeof why)) << "after a take-back: " << why;
        made--;
    }
    EXPECT_EQ(made, 0);
}

// One kind of damage, applied to the consistent start position. The name also becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct Corruption {
    const char* name;
    std::function<void(Position*)> apply;
    const char* reported;  // the words the reason must contain
};

[[maybe_unused]] void PrintTo(const Corruption& c, std::ostream* out) { *out << c.name; }

// The index in a reported text is the colour, 1 for White and 0 for Black. Squares count from A1 =
// 0 along the ranks, so E3 is 2 * 8 + 4 = 20 and E4 is 28. E4 is empty in the start position,
// which is why the extra bits and pieces go there.
const Corruption Corruptions[] = {
    {"KeyBitFlipped", [](Position* p) { p->hashKey ^= 1; }, "hashKey"},
    {"KeyOfOtherSide", [](Position* p) { p->hashKey ^= ZobristKeys.sideKey; }, "hashKey"},
    {"KnightBitOff", [](Position* p) { p->pieces[Knight][White] &= ~SquareMask[G1]; }, "knights[1]"},
    {"KingBitOff", [](Position* p) { p->pieces[King][White] &= ~SquareMask[E1]; }, "kings[1]"},
    {"PawnBitExtra", [](Position* p) { p->pieces[Pawn][Black] |= SquareMask[E4]; }, "pawns[0]"},
    {"SideSetBitOff", [](Position* p) { p->sidePieces[Black] &= ~SquareMask[D8]; }, "sidePieces[0]"},
    {"AllPiecesBitExtra", [](Position* p) { p->allPieces |= SquareMask[E4]; }, "allPieces"},
    {"PieceOnlyOnTheBoard", [](Position* p) { p->board[E4] = Knight; }, "sidePieces[1]"},
    {"MaterialOff", [](Position* p) { p->material[White] -= PieceValue[Pawn]; }, "material[1]"},
    {"PawnCountOff", [](Position* p) { p->pawnCount[Black]++; }, "pawnCount[0]"},
    {"KingSquareWrong", [](Position* p) { p->kingSquare[White] = D1; }, "kingSquare[1]"},
    {"PieceCodeOutOfRange", [](Position* p) { p->board[E4] = 7; }, "piece code 7"},
    {"EnPassantWithoutPawn", [](Position* p) { p->epSquare = E3; }, "en-passant square 20"},
    {"EnPassantOffItsRank", [](Position* p) { p->epSquare = E4; }, "en-passant square 28"},
    {"CastlingFlagsOutOfRange", [](Position* p) { p->alreadymoved[Black] = 4; }, "castling flags[0]"},
    {"SideToMoveOutOfRange", [](Position* p) { p->sideToMove = 2; }, "side to move"},
    {"PawnKeyOfAnotherStructure", [](Position* p) { p->pawnKey ^= 1; }, "pawnKey"},
};

class SelfCheckFault : public ::testing::TestWithParam<Corruption> {};

TEST_P(SelfCheckFault, IsReportedWithWhatIsWrong) {
    static Position position;
    SetupFen(&position, StartFen);
    char why[160] = "";
    // The position has to pass first, or the failure below could not be put down to the
    // corruption.
    ASSERT_TRUE(PositionIsConsistent(&position, why, sizeof why)) << why;
    GetParam().apply(&position);
    EXPECT_FALSE(PositionIsConsistent(&position, why, sizeof why));
    EXPECT_NE(std::strstr(why, GetParam().reported), nullptr) << why;
    // The reason is optional and never overruns a short buffer.
    EXPECT_FALSE(PositionIsConsistent(&position, nullptr, 0));
    // The check is told of 5 bytes while the array has 6. A cut-off reason fills four characters
    // and puts the terminator at index 4; the x at index 5 must survive. This relies on every
    // reason being at least four characters long.
    char shortWhy[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(PositionIsConsistent(&position, shortWhy, 5));
    EXPECT_EQ(shortWhy[4], '\0');
    EXPECT_EQ(shortWhy[5], 'x');
    // The game check has to refuse whatever the position check refuses.
    EXPECT_FALSE(GameStateIsConsistent(&position, why, sizeof why));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SelfCheckFault, ::testing::ValuesIn(Corruptions),
                         [](const ::testing::TestParamInfo<Corruption>& c) { return c.param.name; });

// Damage to the game record rather than to the board, kept in its own type because its test
// expects the position check to go on passing.
struct GameCorruption {
    const char* name;
    std::function<void(Position*)> apply;
    const char* reported;
};

[[maybe_unused]] void PrintTo(const GameCorruption& c, std::ostream* out) { *out << c.name; }

// The last row works only because the stored key differs from hashKey while a side is waiting to
// move; if they were equal, it would change nothing and the test would fail.
const GameCorruption GameCorruptions[] = {
    {"InsideASearch", [](Position* p) { p->ply = 2; }, "ply 2"},
    {"GamePlyOfTheOtherSide", [](Position* p) { p->gamePly++; }, "gamePly"},
    {"SetUpAfterTheCurrentPly", [](Position* p) { p->setupPly = p->gamePly + 2; }, "set up at"},
    {"IrreversibleInTheFuture", [](Position* p) { p->lastIrreversible = p->gamePly + 1; },
     "last irreversible"},
    {"HistoryOfAnotherPosition", [](Position* p) { p->keyHistory[p->gamePly] ^= 1; }, "key history"},
    {"HistoryInPostFlipForm", [](Position* p) { p->keyHistory[p->gamePly] = p->hashKey; }, "key history"},
};

class SelfCheckGameFault : public ::testing::TestWithParam<GameCorruption> {};

TEST_P(SelfCheckGameFault, IsReportedWhileTheBoardStaysConsistent) {
    static Position position;
    SetupFen(&position, StartFen);
    // Each text is parsed against the position the previous move led to, so the order matters.
    // Three moves leave Black to move with some history to damage.
    for (const char* text : {"e2e4", "c7c5", "g1f3"})
        ASSERT_TRUE(MakeGameMove(&position, ParseMove(&position, text)));
    char why[160] = "";
    ASSERT_TRUE(GameStateIsConsistent(&position, why, sizeof why)) << why;
    GetParam().apply(&position);
    // Shows that the fault lies outside what the position check covers, so the refusal that
    // follows comes from the game check's own rules.
    EXPECT_TRUE(PositionIsConsistent(&position, why, sizeof why)) << why;
    EXPECT_FALSE(GameStateIsConsistent(&position, why, sizeof why));
    EXPECT_NE(std::strstr(why, GetParam().reported), nullptr) << why;
}

// The generator puts the row's name in place of a bare index, so a failing kind can be read from
// the test's name and selected with a filter.
INSTANTIATE_TEST_SUITE_P(Kinds, SelfCheckGameFault, ::testing::ValuesIn(GameCorruptions),
                         [](const ::testing::TestParamInfo<GameCorruption>& c) { return c.param.name; });
}  // namespace
