// Draw rules at game level: material, repetition windows, fifty moves.
#include <gtest/gtest.h>

#include "board/rules.h"
#include "test_support.h"
#include "types.h"

namespace {
// Plays a game move and asks the draw test right after DoMove, as the
// console does; returns the status it sets (0 for none).
int PlayAndTest(Position* p, Move move) {
    const int mover = p->sideToMove;
    MoveBackup* backup = &p->gameBackups[GamePlyFor(p, mover)];
    DoMove(p, move, backup);
    int score = 77;
    const int draw = IsDraw(p, &score, 1);
    EXPECT_EQ(score, draw ? 0 : 77);
    if (mover == Black) p->moveNumber++;
    FlipSide(p);
    p->gamePly = GamePlyFor(p, p->sideToMove);
    return draw ? p->gameStatus : 0;
}

struct MaterialCase {
    const char* fen;
    bool draw;
};

TEST(IsDraw, LackOfMatingMaterial) {
    const MaterialCase cases[] = {
        {"4k3/8/8/8/8/8/3n4/4K1B1 w - - 0 1", true},  // bishop against knight
        {"4k3/8/8/8/8/8/8/4KNN1 w - - 0 1", false},   // two knights: 600
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},   // a pawn
        {"4k3/8/8/8/8/8/8/4K1B1 w - - 0 1", true},   {"4k3/8/8/8/8/8/8/4K1R1 w - - 0 1", false},
    };
    static Position p;
    for (const MaterialCase& c : cases) {
        SetupFen(&p, c.fen);
        EXPECT_EQ(PlayAndTest(&p, MakeMove(King, E1, D1)), c.draw ? StatusMaterialDraw : 0) << c.fen;
    }
}

TEST(IsDraw, RepetitionNeedsThreeStoredOccurrences) {
    static Position p;
    SetupFen(&p, StartFen);
    const Move dance[4] = {MakeMove(Knight, G1, F3), MakeMove(Knight, G8, F6), MakeMove(Knight, F3, G1),
                           MakeMove(Knight, F6, G8)};
    // The start position counts from its first occurrence: twice there and
    // back puts it on the board for the third time, and that is the draw
    // (every other position of the dance has been seen twice by then).
    for (int i = 0; i < 7; i++) EXPECT_EQ(PlayAndTest(&p, dance[i % 4]), 0) << i;
    EXPECT_EQ(PlayAndTest(&p, dance[3]), StatusRepetitionDraw);
    EXPECT_EQ(p.moveNumber, 5);
}

TEST(IsDraw, WindowStartsAfterTheLastPawnMove) {
    static Position p;
    SetupFen(&p, "4k3/p7/8/8/8/8/P7/R3K3 w - - 0 1");
    EXPECT_EQ(PlayAndTest(&p, MakeMove(Pawn, A2, A3)), 0);
    // X, the position right after a3, stands on the board again after every
    // cycle; its first occurrence counts, so two cycles make the draw (the
    // first position of the cycle would reach its third occurrence one
    // half-move later).
    const Move cycle[4] = {MakeMove(King, E8, D8), MakeMove(Rook, A1, B1), MakeMove(King, D8, E8),
                           MakeMove(Rook, B1, A1)};
    int moves = 0, status = 0;
    while (status == 0 && moves < 20) status = PlayAndTest(&p, cycle[moves++ % 4]);
    EXPECT_EQ(status, StatusRepetitionDraw);
    EXPECT_EQ(moves, 8);
}

TEST(IsDraw, SamePlacementWithTheOtherSideToMoveDiffers) {
    static Position p;
    // A rook triangle against a king shuffle: the pieces stand as after the
    // first move (Ra2, Ke8) again after the eighth and the thirteenth, with
    // the other side to move the first time; the start comes back every twelve.
    SetupFen(&p, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const Move rook[3] = {MakeMove(Rook, A1, A2), MakeMove(Rook, A2, B2), MakeMove(Rook, B2, A1)};
    const Move king[2] = {MakeMove(King, E8, D8), MakeMove(King, D8, E8)};
    // Only same-side repeats count: the start's third time, not Ra2-Ke8's.
    int moves = 0, status = 0;
    while (status == 0 && moves < 40) {
        status = PlayAndTest(&p, moves % 2 == 0 ? rook[moves / 2 % 3] : king[moves / 2 % 2]);
        moves++;
    }
    EXPECT_EQ(status, StatusRepetitionDraw);
    EXPECT_EQ(moves, 24);
}

TEST(IsDraw, FiftyMoveRule) {
    static Position p;
    SetupFen(&p, "4k3/8/8/8/8/8/P7/R3K3 w - - 99 70");
    EXPECT_EQ(PlayAndTest(&p, MakeMove(Rook, A1, B1)), StatusFiftyMoveDraw);
    SetupFen(&p, "4k3/8/8/8/8/8/P7/R3K3 w - - 99 70");
    EXPECT_EQ(PlayAndTest(&p, MakeMove(Pawn, A2, A3)), 0);
    EXPECT_EQ(p.halfmoveClock, 0);
    // A hundred half-moves after a capture or pawn move, not ninety-nine.
    SetupFen(&p, "4k3/8/8/8/8/8/P7/R3K3 w - - 0 70");
    EXPECT_EQ(PlayAndTest(&p, MakeMove(Pawn, A2, A3)), 0);
    const Move shuffle[4] = {MakeMove(King, E8, D8), MakeMove(Rook, A1, B1), MakeMove(King, D8, E8),
                             MakeMove(Rook, B1, A1)};
    int moves = 0, status = 0;
    while (status == 0 && moves < 200) {
        status = PlayAndTest(&p, shuffle[moves++ % 4]);
        p.lastIrreversible = p.gamePly + 1;  // keep repetitions out of this test
    }
    EXPECT_EQ(status, StatusFiftyMoveDraw);
    EXPECT_EQ(moves, 100);

    // Without setStatus the status stays, the score is still written.
    SetupFen(&p, "4k3/8/8/8/8/8/P7/R3K3 w - - 99 70");
    MoveBackup backup;
    DoMove(&p, MakeMove(Rook, A1, B1), &backup);
    int score = 5;
    EXPECT_EQ(IsDraw(&p, &score, 0), 1);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(p.gameStatus, 0);
}
}  // namespace
