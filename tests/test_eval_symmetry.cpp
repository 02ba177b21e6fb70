// test_eval_symmetry.cpp - colour symmetry of Evaluate over whole move trees,
// the sign of the side to move, and the report agreeing with the value.
#include <gtest/gtest.h>

#include <fstream>

#include "board/rules.h"
#include "eval/eval.h"
#include "test_eval_support.h"
#include "test_support.h"
#include "types.h"

namespace {
// The standard perft positions; their trees hold castling, promotions, en
// passant, checks and bare endgames.
const char* const TreeFens[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Move number that puts every tree past the opening plies, so that the
// middlegame and endgame readings are exercised as well.
constexpr int LateMoveNumber = 40;
// Every so many positions the report is printed and checked too.
constexpr int ReportSample = 97;

struct SweepState {
    Position mirror;
    long positions = 0;
    long reports = 0;
    int failures = 0;
};

void Fail(SweepState* s, const std::string& message) {
    if (s->failures++ < 10) ADD_FAILURE() << message;
}

// The report's term lines add up to the position balance, and its last line
// is the value from White's side.
void CheckReport(Position* p, int value, SweepState* s) {
    int shown = 0;
    const std::vector<ReportLine> lines = ParseReport(EvalReport(p, &shown));
    if (shown != value) Fail(s, "explain changes the value");
    int terms = 0, positionBalance = 0, overall = 0, lastLines = 0;
    for (const ReportLine& line : lines) {
        if (line.danger || line.section == "MATERIAL") continue;
        if (line.label == "total position balance")
            positionBalance = line.value, lastLines++;
        else if (line.label == "overall balance")
            overall = line.value, lastLines++;
        else if (line.section != "CONCLUSION")
            terms += line.value;
    }
    const int whiteView = p->sideToMove == Black ? value : -value;
    if (lastLines != 2 || terms != positionBalance || overall != whiteView)
        Fail(s, "report and value disagree: terms " + std::to_string(terms) + ", position balance " +
                    std::to_string(positionBalance) + ", overall " + std::to_string(overall) + ", value " +
                    std::to_string(whiteView));
    s->reports++;
}

void CheckPosition(Position* p, SweepState* s) {
    const int value = Evaluate(p, 0);
    const int phase = p->phase;

    MirrorPosition(p, &s->mirror);
    const int mirrored = Evaluate(&s->mirror, 0);
    if (mirrored != value || s->mirror.phase != phase)
        Fail(s, "mirror: " + std::to_string(value) + " against " + std::to_string(mirrored) +
                    " at game ply " + std::to_string(p->gamePly));

    p->sideToMove = int8_t(!p->sideToMove);
    const int flipped = Evaluate(p, 0);
    p->sideToMove = int8_t(!p->sideToMove);
    if (flipped != -value)
        Fail(s, "side to move: " + std::to_string(value) + " against " + std::to_string(flipped));

    if (++s->positions % ReportSample == 0) {
        CheckReport(p, value, s);
        CheckReport(&s->mirror, mirrored, s);
    }
}

// Every position of the legal tree down to depth, walked as the search does.
void Walk(Position* p, int depth, SweepState* s) {
    CheckPosition(p, s);
    if (depth == 0) return;
    Move moves[MaxMoves];
    const int count = GenerateLegal(p, moves);
    for (int i = 0; i < count; i++) {
        MoveBackup backup;
        DoMove(p, moves[i], &backup);
        FlipSide(p);
        p->ply++;
        Walk(p, depth - 1, s);
        p->ply--;
        FlipSide(p);
        UndoMove(p, &backup);
    }
}

void SweepFrom(Position* p, const std::string& fen, int depth, SweepState* s) {
    for (int late = 0; late < 2; late++) {
        SetupEval(p, fen);
        if (late) {
            p->moveNumber = LateMoveNumber;
            p->gamePly = GamePlyFor(p, p->sideToMove);
        }
        Walk(p, depth, s);
    }
}

TEST(EvalSymmetry, StandardTreesToDepthThree) {
    static Position p;
    static SweepState s;
    for (const char* fen : TreeFens) SweepFrom(&p, fen, 3, &s);
    EXPECT_EQ(s.failures, 0);
    EXPECT_GT(s.positions, 500000);
    EXPECT_GT(s.reports, 10000);
}

TEST(EvalSymmetry, CollectedPositionsAndTheirReplies) {
    std::ifstream file(std::string(ENGINE_TEST_DATA) + "/perft-marcel.epd");
    ASSERT_TRUE(file.good());
    static Position p;
    static SweepState s;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        SweepFrom(&p, line.substr(0, line.find(';')), 1, &s);
    }
    EXPECT_EQ(s.failures, 0);
    EXPECT_GT(s.positions, 100000);
}

// The mirror used above really swaps the colours.
TEST(EvalSymmetry, MirrorSwapsColoursAndRanks) {
    static Position p, mirror;
    SetupEval(&p, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b Kq e3 0 1");
    p.rootAlreadymoved[White] = 0;
    MirrorPosition(&p, &mirror);
    EXPECT_EQ(mirror.board[E5], -Pawn);
    EXPECT_EQ(mirror.board[E7], 0);
    EXPECT_EQ(mirror.board[E2], Pawn);
    EXPECT_EQ(mirror.board[D1], Queen);
    EXPECT_EQ(mirror.kingSquare[Black], E8);
    EXPECT_EQ(mirror.sideToMove, White);
    EXPECT_EQ(mirror.epSquare, E6);
    EXPECT_EQ(mirror.alreadymoved[White], p.alreadymoved[Black]);
    EXPECT_EQ(mirror.alreadymoved[Black], p.alreadymoved[White]);
    EXPECT_EQ(mirror.rootAlreadymoved[Black], 0);
    EXPECT_EQ(mirror.rootAlreadymoved[White], p.rootAlreadymoved[Black]);
    EXPECT_EQ(mirror.gamePly, p.gamePly);
    // 1.e4's 6, less White's castling loss: a right gone since the root.
    EXPECT_EQ(Evaluate(&p, 0), 6 - 40);
    EXPECT_EQ(Evaluate(&mirror, 0), 6 - 40);
}

// Positions whose two halves mirror each other rank for rank score 0.
TEST(EvalSymmetry, SelfMirroredPositionsScoreZero) {
    static Position p, mirror;
    const char* const fens[] = {
        StartFen,
        "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 w - - 6 6",
        "r3k2r/pp3ppp/2n5/3p4/3P4/2N5/PP3PPP/R3K2R b Kk - 0 20",
        "6k1/5pp1/7p/8/8/7P/5PP1/6K1 w - - 0 50",
    };
    for (const char* fen : fens) {
        SetupEval(&p, fen);
        EXPECT_EQ(Evaluate(&p, 0), 0) << fen;
        MirrorPosition(&p, &mirror);
        EXPECT_EQ(Evaluate(&mirror, 0), 0) << fen;
    }
}
}  // namespace
