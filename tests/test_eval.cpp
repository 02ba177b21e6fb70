// test_eval.cpp - Evaluate against worked examples: whole values, the phase,
// and each term read back from the report of a position built to show it.
#include <gtest/gtest.h>

#include <cstring>

#include "board/rules.h"
#include "eval/eval.h"
#include "test_eval_support.h"
#include "test_support.h"
#include "types.h"

namespace {
// One position with the whole value Evaluate must return for it. The table is exact to the
// centipawn, so a change to any term that these positions touch shows up here.
struct ValueCase {
    const char* what;
    const char* fen;
    // Seen from the side that is not to move. After 1.e4 White is 6 ahead: the result is 6 with
    // Black to move and -6 with White to move.
    int value;
};

// The symmetric rows must give 0 whoever is to move, so the right to move earns nothing. In the
// 1.e4 rows the pawn tables give White 1 and the bishop's five squares 5, together 6.
const ValueCase ValueCases[] = {
    {"start, White to move", StartFen, 0},
    {"start, Black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 0},
    // Pawn tables -5 against -6 and five squares for the f1 bishop.
    {"1.e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 6},
    {"1.e4 with White to move", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", -6},
    {"1.e4 e5 2.Nf3 Nc6", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 0},
    {"colour-symmetric middlegame", "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 w - - 6 6",
     0},
};

// Each row is set up afresh and evaluated without the report. EXPECT_EQ lets the remaining rows
// run after a mismatch, and the row's description names the one that failed.
TEST(Evaluate, WorkedValues) {
    static Position p;
    for (const ValueCase& c : ValueCases) {
        SetupEval(&p, c.fen);
        EXPECT_EQ(Evaluate(&p, 0), c.value) << c.what;
    }
}

// The rows sit on both sides of each limit. Ply 41 is still the opening even with bare kings, and
// ply 42 is the first that can be anything else. From there one side with 2000 is enough for the
// middlegame, while 1900 each is the endgame. At ply 90 a piece of either colour on its own minor
// home square, be it a rook on b1 or a king on g1, brings the opening back.
struct PhaseCase {
    const char* what;
    const char* fen;
    // Written over the ply that the FEN gives, so the same kind of position can be tried early and
    // late.
    int gamePly;
    int phase;
};

// 1900 is queen and two rooks; a pawn more makes 2000.
const PhaseCase PhaseCases[] = {
    {"ply 41, bare kings", "k7/8/8/8/8/8/8/K7 w - - 0 1", 41, PhaseOpening},
    {"ply 42, 1900 each", "k2qr2r/8/8/8/8/8/8/K2QR2R w - - 0 1", 42, PhaseEndgame},
    {"ply 42, White 2000", "k2qr2r/8/8/8/8/8/P7/K2QR2R w - - 0 1", 42, PhaseMiddlegame},
    {"ply 42, Black 2000", "k2qr2r/p7/8/8/8/8/8/K2QR2R w - - 0 1", 42, PhaseMiddlegame},
    {"ply 42, full armies off the home squares", "k2qr2r/pppppppp/8/8/8/8/PPPPPPPP/K2QR2R w - - 0 1", 42,
     PhaseMiddlegame},
    {"knight still on g8", "k2qr1nr/8/8/8/8/8/8/K2QR2R w - - 0 1", 90, PhaseOpening},
    {"rook on b1 counts as undeveloped", "k7/8/8/8/8/8/8/KR6 w - - 0 1", 90, PhaseOpening},
    {"castled king on g1 keeps the opening", "k7/8/8/8/8/8/8/6K1 w - - 0 1", 90, PhaseOpening},
    {"black king on c8", "2k5/8/8/8/8/8/8/K7 w - - 0 1", 90, PhaseOpening},
};

TEST(Evaluate, Phase) {
    static Position p;
    for (const PhaseCase& c : PhaseCases) {
        SetupEval(&p, c.fen);
        // Must come after SetupEval, which fills the position from the FEN, and before Evaluate,
        // which reads the ply.
        p.gamePly = c.gamePly;
        // Only the side effect matters here: Evaluate stores the phase it found in the position,
        // and its return value is dropped.
        Evaluate(&p, 0);
        EXPECT_EQ(p.phase, c.phase) << c.what;
    }
}

// A term as the report shows it: amount from the side's own view; 0 means
// the line must not appear. where: a square, "" for none, "Q"/"K" for the
// wing tag of a danger line.
struct TermCase {
    const char* what;
    const char* fen;
    // Compared with the whole label of a report line, so "passed pawn" does not match "blocked
    // passed pawn", and the "(50%)" of a halved danger total is part of the name.
    const char* label;
    const char* where;
    int side;
    // Positive is good for the side named above, for Black as well; CheckTerms turns the sign
    // where the report shows it the other way. On danger lines it is a number of points, where
    // more is worse, and an intact refuge takes points off.
    int amount;
    int gamePly = -1;            // -1: as the FEN says
    const char* root = nullptr;  // castling rights at the root, else the FEN's
};

// Both h-pawns are gone and Black keeps the queen but has no rook. The open file then gives 8
// danger points, and no mate threat is added. The trojan horse rows use the same pawns with a
// black rook on f8, which brings 50 points more.
const char* const NoRooksBlackQueen = "1nbq2k1/ppppppp1/8/8/8/8/PPPPPPP1/RNBQ1RK1 w - - 0 1";

// Most rows have a partner that differs in one detail and expects 0. Multiple pawns cost 10 for
// every pawn on a shared file: two make -20, three -30, two files of two -40. A passed pawn earns
// more as it advances, 40 on e5, 60 on c6 and 70 on Black's e2. The king supports it from a
// neighbouring file, level with it or ahead, so d5, f7 and d8 help e5 while e6, f4 and c5 do not.
// Black's rows count ranks from its own side, so e4 is worth what e5 is to White.
const TermCase PawnCases[] = {
    {"two on the c-file", "4k3/8/8/8/2P5/8/2P5/4K3 w - - 0 1", "multi-pawn(s)", "", White, -20},
    {"three on the c-file", "4k3/8/8/2P5/2P5/8/2P5/4K3 w - - 0 1", "multi-pawn(s)", "", White, -30},
    {"two files of two", "4k3/8/8/8/2P2P2/8/2P2P2/4K3 w - - 0 1", "multi-pawn(s)", "", White, -40},
    {"black doubled", "4k3/3p4/3p4/8/8/8/8/4K3 w - - 0 1", "multi-pawn(s)", "", Black, -20},
    {"a-pawn without b-pawn", "4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1", "isolated pawn", "a2", White, -20},
    {"a-pawn with b-pawn", "4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", "isolated pawn", "a2", White, 0},
    {"h-pawn beside g-pawn", "4k3/8/8/8/8/8/6PP/4K3 w - - 0 1", "isolated pawn", "h2", White, 0},
    {"h-pawn, f-pawn does not help", "4k3/8/8/8/8/8/5P1P/4K3 w - - 0 1", "isolated pawn", "h2", White, -20},
    {"black isolated pawn", "4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", "isolated pawn", "e7", Black, -20},
    {"passed e5", "k7/8/8/4P3/8/8/8/K7 w - - 0 1", "passed pawn", "e5", White, 40},
    {"e5 with a pawn ahead on the next file", "k7/5p2/8/4P3/8/8/8/K7 w - - 0 1", "passed pawn", "e5", White,
     0},
    {"e5, enemy pawn behind does not stop it", "k7/8/8/4P3/5p2/8/8/K7 w - - 0 1", "passed pawn", "e5", White,
     40},
    {"e5 blocked by a knight", "k7/8/4n3/4P3/8/8/8/K7 w - - 0 1", "blocked passed pawn", "e5", White, -32},
    {"e5 blocked still passed", "k7/8/4n3/4P3/8/8/8/K7 w - - 0 1", "passed pawn", "e5", White, 40},
    {"e5 blocked by the enemy king", "8/8/4k3/4P3/8/8/8/K7 w - - 0 1", "blocked passed pawn", "e5", White,
     -32},
    {"e5 own piece ahead is no block", "k7/8/4N3/4P3/8/8/8/K7 w - - 0 1", "blocked passed pawn", "e5", White,
     0},
    {"king d5 supports e5", "k7/8/8/3KP3/8/8/8/8 w - - 0 1", "king's support for passed pawn", "e5", White,
     10},
    {"king f5 supports e5", "k7/8/8/4PK2/8/8/8/8 w - - 0 1", "king's support for passed pawn", "e5", White,
     10},
    {"king d6 supports e5", "k7/8/3K4/4P3/8/8/8/8 w - - 0 1", "king's support for passed pawn", "e5", White,
     10},
    {"king f7 supports e5", "k7/5K2/8/4P3/8/8/8/8 w - - 0 1", "king's support for passed pawn", "e5", White,
     10},
    {"king d8 supports e5", "k2K4/8/8/4P3/8/8/8/8 w - - 0 1", "king's support for passed pawn", "e5", White,
     10},
    {"king e6 on the same file", "k7/8/4K3/4P3/8/8/8/8 w - - 0 1", "king's support for passed pawn", "e5",
     White, 0},
    {"king f4 behind", "k7/8/8/4P3/5K2/8/8/8 w - - 0 1", "king's support for passed pawn", "e5", White, 0},
    {"king c5 two files away", "k7/8/8/2K1P3/8/8/8/8 w - - 0 1", "king's support for passed pawn", "e5",
     White, 0},
    {"b7 covered from a6", "7k/1P6/P7/8/8/8/8/K7 w - - 0 1", "covered passed pawn on 7th rank", "b7", White,
     90},
    {"b7 covered from c6", "7k/1P6/2P5/8/8/8/8/K7 w - - 0 1", "covered passed pawn on 7th rank", "b7", White,
     90},
    {"c6 covered, not passed", "7k/3p4/2P5/1P6/8/8/8/K7 w - - 0 1", "covered pawn", "c6", White, 12},
    {"c6 not passed", "7k/3p4/2P5/1P6/8/8/8/K7 w - - 0 1", "passed pawn", "c6", White, 0},
    {"c6 passed", "7k/8/2P5/1P6/8/8/8/K7 w - - 0 1", "passed pawn", "c6", White, 60},
    {"c6 covered and passed", "7k/8/2P5/1P6/8/8/8/K7 w - - 0 1", "covered passed pawn", "c6", White, 12},
    {"c6 two defenders count once", "7k/3p4/2P5/1P1P4/8/8/8/K7 w - - 0 1", "covered pawn", "c6", White, 12},
    {"black e4 blocked", "k7/8/8/8/4p3/4N3/8/K7 b - - 0 1", "blocked passed pawn", "e4", Black, -32},
    {"black e4 passed", "k7/8/8/8/4p3/4N3/8/K7 b - - 0 1", "passed pawn", "e4", Black, 40},
    {"black passed pawn on its 7th", "k7/8/8/8/8/8/4p3/7K w - - 0 1", "passed pawn", "e2", Black, 70},
    {"black king level with its pawn's rank or ahead", "8/8/8/8/8/8/4p3/3k3K w - - 0 1",
     "king's support for passed pawn", "e2", Black, 80},
    {"black king one rank behind", "8/8/8/8/8/3k4/4p3/7K w - - 0 1", "king's support for passed pawn", "e2",
     Black, 0},
    {"d4 twin", "k7/8/8/8/3PP3/8/8/K7 w - - 0 1", "twin pawn", "d4", White, 2},
    {"e4 twin", "k7/8/8/8/3PP3/8/8/K7 w - - 0 1", "twin pawn", "e4", White, 2},
    {"black d5 twin", "k7/8/8/3pp3/8/8/8/K7 w - - 0 1", "twin pawn", "d5", Black, 2},
    {"black e5 twin", "k7/8/8/3pp3/8/8/8/K7 w - - 0 1", "twin pawn", "e5", Black, 2},
    {"twins on the 2nd rank earn nothing", "k7/8/8/8/8/8/3PP3/K7 w - - 0 1", "twin pawn", "d2", White, 0},
    {"start pawn table", StartFen, "PAWN positional table sum", "", White, -6},
};

// Danger points of a wing become centipawns on a curve that flattens: 8 points cost 85, 16 cost
// 129 and 58 cost 200. With no enemy queen half comes back, rounded up, so 129 returns 65 and 85
// returns 43. A king that may still castle pays half for each wing. The loss of castling costs 40
// whether one right or both went during the search, and nothing after castling. The row with root
// rights "Kkq" expects 0, as White held only one right there. Rows with ply 90 or 0 pick the king
// table by phase.
const TermCase KingCases[] = {
    // No pawns at all: every wing file open, every refuge broken.
    {"no pawns, queenside open", "6k1/8/8/8/8/8/8/6K1 w - - 0 1", "open line(s)", "Q", White, 16},
    {"no pawns, kingside open", "6k1/8/8/8/8/8/8/6K1 w - - 0 1", "open line(s)", "K", White, 16},
    {"no pawns, black kingside open", "6k1/8/8/8/8/8/8/6K1 w - - 0 1", "open line(s)", "K", Black, 16},
    {"no pawns, no refuge", "6k1/8/8/8/8/8/8/6K1 w - - 0 1", "intact refuge", "K", White, 0},
    {"no pawns, price of 16 points", "6k1/8/8/8/8/8/8/6K1 w - - 0 1", "total kingside danger", "", White,
     -129},
    {"no pawns, no queen against", "6k1/8/8/8/8/8/8/6K1 w - - 0 1", "captured queen mitigation", "", White,
     65},
    {"g1 behind f2 g2 h2", "rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1", "intact refuge", "K",
     White, -5},
    {"g1 behind f2 g2 h2 costs nothing", "rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1",
     "total kingside danger", "", White, 0},
    {"h1 king in its refuge", "rnbq1r2/ppppppkp/8/8/8/8/PPPPPPPP/RNBQ1R1K w - - 0 1", "intact refuge", "K",
     White, -5},
    {"f1 king has no refuge", "rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1K1R w - - 0 1", "intact refuge", "K",
     White, 0},
    {"h-pawns gone: open line", NoRooksBlackQueen, "open line(s)", "K", White, 8},
    {"h-pawns gone: no refuge", NoRooksBlackQueen, "intact refuge", "K", White, 0},
    {"h-pawns gone: 8 points", NoRooksBlackQueen, "total kingside danger", "", White, -85},
    {"h-pawns gone, no black rook: no trojan", NoRooksBlackQueen, "trojan horse mate threat", "K", White, 0},
    {"trojan horse", "rnbq1rk1/ppppppp1/8/8/8/8/PPPPPPP1/RNBQ1RK1 w - - 0 1", "trojan horse mate threat", "K",
     White, 50},
    {"trojan horse: 58 points", "rnbq1rk1/ppppppp1/8/8/8/8/PPPPPPP1/RNBQ1RK1 w - - 0 1",
     "total kingside danger", "", White, -200},
    {"trojan horse on an e1 king", "r2qk2r/ppppppp1/8/8/8/8/PPPPPPP1/R2QK2R w KQkq - 0 1",
     "trojan horse mate threat", "K", White, 50},
    {"no trojan for a d1 king", "r2qk2r/ppppppp1/8/8/8/8/PPPPPPP1/R2K3R w kq - 0 1",
     "trojan horse mate threat", "Q", White, 0},
    {"h-pawns gone, no black queen", "rnb2rk1/ppppppp1/8/8/8/8/PPPPPPP1/RNBQ1RK1 w - - 0 1",
     "total kingside danger", "", White, -85},
    {"h-pawns gone, no black queen: half back", "rnb2rk1/ppppppp1/8/8/8/8/PPPPPPP1/RNBQ1RK1 w - - 0 1",
     "captured queen mitigation", "", White, 43},
    {"shield gone, pawn on f3", "rnbq1rk1/ppppp1pp/8/8/8/5pP1/PPPPPP1P/RNBQ1RK1 w - - 0 1",
     "anti fianchetto mate threat", "K", White, 5},
    {"shield gone, bishop on f3", "rn1q1rk1/pppppppp/8/8/8/5bP1/PPPPPP1P/RNBQ1RK1 w - - 0 1",
     "anti fianchetto mate threat", "K", White, 5},
    {"shield gone, f3 pawn, no queen", "rnb2rk1/ppppp1pp/8/8/8/5pP1/PPPPPP1P/RNBQ1RK1 w - - 0 1",
     "anti fianchetto mate threat", "K", White, 0},
    {"anti fianchetto by file for an uncastled king",
     "rnbqkbnr/ppppp1pp/8/8/8/5pP1/PPPPPP1P/RNBQKBNR w KQkq - 0 1", "anti fianchetto mate threat", "K", White,
     5},
    {"anti fianchetto on the queenside", "2kr3r/pppq1ppp/8/8/8/1Pp5/P1PPPPPP/1K1R3R w - - 0 1",
     "anti fianchetto mate threat", "Q", White, 5},
    {"black anti fianchetto", "rnbq1rk1/pppppp1p/6p1/5P2/8/8/PPPPP1PP/RNBQ1RK1 w - - 0 1",
     "anti fianchetto mate threat", "K", Black, 0},
    {"black anti fianchetto, white pawn f6", "rnbq1rk1/pppppp1p/5Pp1/8/8/8/PPPPP1PP/RNBQ1RK1 w - - 0 1",
     "anti fianchetto mate threat", "K", Black, 5},
    // King on e1 with both rights and an open e-file; a1 and h1 pawns gone
    // give 4 half-open points on each wing, 52 centipawns, charged half each.
    {"uncastled halves, kingside", "r2qk2r/pppp1ppp/8/8/8/8/1PPP1PP1/R2QK2R w KQkq - 0 1",
     "total kingside danger (50%)", "", White, -26},
    {"uncastled halves, queenside", "r2qk2r/pppp1ppp/8/8/8/8/1PPP1PP1/R2QK2R w KQkq - 0 1",
     "total queenside danger (50%)", "", White, -26},
    {"uncastled, open e-file", "r2qk2r/pppp1ppp/8/8/8/8/1PPP1PP1/R2QK2R w KQkq - 0 1",
     "uncastled king and open E line", "", White, -20},
    {"uncastled, closed e-file", "r2qk2r/pppppppp/8/8/8/8/1PPPPPP1/R2QK2R w KQkq - 0 1",
     "uncastled king and open E line", "", White, 0},
    {"open e-file but castled", "r2qk2r/pppp1ppp/8/8/8/8/1PPP1PP1/R2Q1RK1 w kq - 0 1",
     "uncastled king and open E line", "", White, 0},
    {"black king on e8, open e-file", "r2qk2r/pppp1ppp/8/8/8/8/1PPP1PP1/R2QK2R w KQkq - 0 1",
     "uncastled king and open E line", "", Black, -20},
    {"no rights, king on e1, open e-file", "r2qk2r/pppp1ppp/8/8/8/8/1PPP1PP1/R2QK2R w kq - 0 1",
     "uncastled king and open E line", "", White, 0},
    // -85 halved towards minus infinity is -43.
    {"half of 85", "r3k2r/ppp1ppp1/8/8/8/8/PPPPPPP1/R2QK2R w KQkq - 0 1", "total kingside danger (50%)", "",
     White, -43},
    {"queenside half zero, nothing to mitigate", "r3k2r/ppp1ppp1/8/8/8/8/PPPPPPP1/R2QK2R w KQkq - 0 1",
     "captured queen mitigation", "", White, 0},
    {"rights left: only the queenside half mitigated", "r3k2r/pppp1ppp/8/8/8/8/1PPP1PP1/R2QK2R w KQkq - 0 1",
     "captured queen mitigation", "", White, 13},
    {"king stepped to f1 in the search", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R w kq - 0 1",
     "castling loss penalty", "", White, -40, -1, "KQkq"},
    {"castled in the search", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w kq - 0 1", "castling loss penalty", "",
     White, 0, -1, "KQkq"},
    {"one right lost in the search", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qkq - 0 1",
     "castling loss penalty", "", White, -40, -1, "KQkq"},
    {"right already lost before the search", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R w kq - 0 1",
     "castling loss penalty", "", White, 0, -1, "Kkq"},
    {"black king to d8 in the search", "r2k3r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQ - 0 1",
     "castling loss penalty", "", Black, -40, -1, "KQkq"},
    {"king table g1, opening", "k7/8/8/8/8/8/8/6K1 w - - 0 1", "midgame KING positional table", "", White, 23,
     90},
    {"king table g8", "6k1/8/8/8/8/8/8/K7 w - - 0 1", "midgame KING positional table", "", Black, 23},
    {"king table h1, opening", "k7/8/8/8/8/8/8/7K w - - 0 1", "midgame KING positional table", "", White, 10,
     0},
    {"king table h1, endgame", "k7/8/8/8/8/8/8/7K w - - 0 1", "midgame KING positional table", "", White, 0,
     90},
};

// A knight outpost earns 16 for each defending pawn, so 32 with two, while a bishop gets 16 once.
// The endgame adds 10 for each bishop, 20 for two and 30 for three, but the pair itself stays 25.
// A rook on the seventh gets 25 alone or 40 with a rook or queen in sight along the rank, and 15
// more when it commands the rank. The early queen on h5 costs 17 with four minor home squares
// occupied and the same 17 with only a rook on b1. Rows without a ply keep the opening of move 1.
const TermCase PieceCases[] = {
    {"knight outpost, two defenders", "k7/8/8/3N4/2P1P3/8/8/K7 w - - 0 1", "knight outpost", "d5", White, 32},
    {"knight outpost, one defender", "k7/8/8/3N4/2P5/8/8/K7 w - - 0 1", "knight outpost", "d5", White, 16},
    {"knight outpost attacked from e6", "k7/8/4p3/3N4/2P1P3/8/8/K7 w - - 0 1", "knight outpost", "d5", White,
     0},
    {"knight on d5 without defenders", "k7/8/8/3N4/8/8/8/K7 w - - 0 1", "knight outpost", "d5", White, 0},
    {"black knight outpost on d4", "k7/8/8/2p1p3/3n4/8/8/K7 w - - 0 1", "knight outpost", "d4", Black, 32},
    {"bishop outpost, two defenders count once", "k7/8/8/3B4/2P1P3/8/8/K7 w - - 0 1", "bishop outpost", "d5",
     White, 16},
    {"bishop mobility after 1.e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
     "bishop mobility", "f1", White, 5},
    {"mobility counts the enemy king's square", "k7/8/8/8/8/8/8/K6B w - - 0 1", "bishop mobility", "h1",
     White, 7},
    {"c1 bishop with b2 c2 d2 is free", "k7/8/8/8/8/8/1PPP4/K1B5 w - - 0 1", "bishop caged on baseline", "c1",
     White, 0},
    {"c1 bishop caged after c2-c3", "k7/8/8/8/8/2P5/1P1P4/K1B5 w - - 0 1", "bishop caged on baseline", "c1",
     White, -12},
    {"f1 bishop caged", "k7/8/8/8/8/8/4P1P1/K4B2 w - - 0 1", "bishop caged on baseline", "f1", White, -12},
    {"black f8 bishop caged", "k4b2/4p1p1/8/8/8/8/8/K7 w - - 0 1", "bishop caged on baseline", "f8", Black,
     -12},
    {"black c8 bishop free with c7", "k1b5/1ppp4/8/8/8/8/8/K7 w - - 0 1", "bishop caged on baseline", "c8",
     Black, 0},
    {"bishop pair", "k7/8/8/8/8/3BB3/8/K7 w - - 0 1", "bishop pair", "", White, 25},
    {"bishop pair, opening: no endgame term", "k7/8/8/8/8/3BB3/8/K7 w - - 0 1", "endgame bishop advantage",
     "", White, 0},
    {"bishop pair, endgame", "k7/8/8/8/8/3BB3/8/K7 w - - 0 1", "endgame bishop advantage", "", White, 20, 90},
    {"three bishops, pair once", "k7/8/8/8/8/3BBB2/8/K7 w - - 0 1", "bishop pair", "", White, 25, 90},
    {"three bishops, endgame", "k7/8/8/8/8/3BBB2/8/K7 w - - 0 1", "endgame bishop advantage", "", White, 30,
     90},
    {"one bishop, no pair", "k7/8/8/8/8/3B4/8/K7 w - - 0 1", "bishop pair", "", White, 0},
    {"fianchetto g2", "rnbqkbnr/pppppppp/8/8/8/6P1/PPPPPPBP/RNBQ1RK1 w kq - 0 1", "fianchettoed bishop", "g3",
     White, 20},
    {"fianchetto with the bishop on f1", "rnbqkbnr/pppppppp/8/8/8/6P1/PPPPPP1P/RNBQ1BKR w kq - 0 1",
     "fianchettoed bishop", "g3", White, 20},
    {"fianchetto with the bishop on h1", "rnbqkbnr/pppppppp/8/8/8/6P1/PPPPPP1P/RNBQ1RKB w kq - 0 1",
     "fianchettoed bishop", "g3", White, 20},
    {"fianchetto, king on e1", "rnbqkbnr/pppppppp/8/8/8/6P1/PPPPPPBP/RNBQK2R w KQkq - 0 1",
     "fianchettoed bishop", "g3", White, 0},
    {"fianchetto, king off the back rank", "k7/8/8/8/8/6P1/6BK/8 w - - 0 1", "fianchettoed bishop", "g3",
     White, 0},
    {"queenside fianchetto", "k7/8/8/8/8/1P6/1B6/1K6 w - - 0 1", "fianchettoed bishop", "b3", White, 20},
    {"black fianchetto g7", "rnbq1rk1/ppppppbp/6p1/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", "fianchettoed bishop",
     "g6", Black, 20},
    {"rook on an empty file", "k7/8/8/8/8/8/8/K3R3 w - - 0 1", "rook on open line", "e1", White, 20},
    {"rook, black pawn on the file", "k7/8/8/4p3/8/8/8/K3R3 w - - 0 1", "rook on half-open line", "e1", White,
     5},
    {"rook, black pawn: not open", "k7/8/8/4p3/8/8/8/K3R3 w - - 0 1", "rook on open line", "e1", White, 0},
    {"rook, own pawn on the file", "k7/8/8/8/8/8/4P3/K3R3 w - - 0 1", "rook on half-open line", "e1", White,
     0},
    {"rook, own pawn: not open", "k7/8/8/8/8/8/4P3/K3R3 w - - 0 1", "rook on open line", "e1", White, 0},
    {"single rook on b7", "6k1/1R3p2/8/8/8/8/8/K7 w - - 0 1", "single rook on 7th/2nd rank", "b7", White, 25},
    {"b7 rook blocked by f7: not absolute", "6k1/1R3p2/8/8/8/8/8/K7 w - - 0 1",
     "rook on 7th/2nd rank absolute", "b7", White, 0},
    {"rook b7 and queen e7", "6k1/1R2Q3/8/8/8/8/8/K7 w - - 0 1", "reinforced rook on 7th/2nd rank", "b7",
     White, 40},
    {"queen e7 beside the rook", "6k1/1R2Q3/8/8/8/8/8/K7 w - - 0 1", "queen reinforces rook on 7th/2nd", "e7",
     White, 20},
    {"rook and queen with a knight between", "6k1/1R1n1Q2/8/8/8/8/8/K7 w - - 0 1",
     "single rook on 7th/2nd rank", "b7", White, 25},
    {"king g6, nothing on the 7th", "8/1R6/6k1/8/8/8/8/K7 w - - 0 1", "single rook on 7th/2nd rank", "b7",
     White, 0},
    {"king g6, pawn h7 to attack", "8/1R5p/6k1/8/8/8/8/K7 w - - 0 1", "single rook on 7th/2nd rank", "b7",
     White, 25},
    {"king g6: never absolute", "8/R6p/6k1/8/8/8/8/K7 w - - 0 1", "rook on 7th/2nd rank absolute", "a7",
     White, 0},
    {"a7 rook with h8 king", "7k/R7/8/8/8/8/8/K7 w - - 0 1", "single rook on 7th/2nd rank", "a7", White, 25},
    {"a7 rook commands the rank", "7k/R7/8/8/8/8/8/K7 w - - 0 1", "rook on 7th/2nd rank absolute", "a7",
     White, 15},
    {"a7 rook reaching a pawn on h7", "7k/R6p/8/8/8/8/8/K7 w - - 0 1", "rook on 7th/2nd rank absolute", "a7",
     White, 15},
    {"doubled rooks on the 7th", "4k3/R6R/8/8/8/8/8/K7 w - - 0 1", "reinforced rook on 7th/2nd rank", "h7",
     White, 40},
    {"doubled rooks: each absolute", "4k3/R6R/8/8/8/8/8/K7 w - - 0 1", "rook on 7th/2nd rank absolute", "h7",
     White, 15},
    {"black rook on g2", "k7/8/8/8/8/8/6r1/6K1 w - - 0 1", "single rook on 7th/2nd rank", "g2", Black, 25},
    {"black rook on g2 absolute", "k7/8/8/8/8/8/6r1/6K1 w - - 0 1", "rook on 7th/2nd rank absolute", "g2",
     Black, 15},
    {"rook e1 behind passed e5", "k7/8/8/4P3/8/8/8/K3R3 w - - 0 1", "rook supports passed pawn", "e1", White,
     10},
    {"rook e1, knight e3 between", "k7/8/8/4P3/8/4N3/8/K3R3 w - - 0 1", "rook supports passed pawn", "e1",
     White, 0},
    {"rook in front of the passed pawn", "k3R3/8/8/4P3/8/8/8/K7 w - - 0 1", "rook supports passed pawn", "e8",
     White, 10},
    {"rook behind a pawn that is not passed", "k7/5p2/8/4P3/8/8/8/K3R3 w - - 0 1",
     "rook supports passed pawn", "e1", White, 0},
    {"black rook d8, passed d4", "3r3k/8/8/8/3p4/8/8/K7 b - - 0 1", "rook supports passed pawn", "d8", Black,
     10},
    {"queen h5, knight on g1", "rnbqkbnr/pppppppp/8/7Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 5",
     "too early developed queen", "h5", White, -17},
    {"queen at home", StartFen, "too early developed queen", "d1", White, 0},
    {"a second queen at home spares the first", "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "too early developed queen", "h5", White, 0},
    {"minor home squares empty", "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",
     "too early developed queen", "h5", White, 0},
    {"a rook on b1 counts", "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/1R2K2R w Kkq - 0 1",
     "too early developed queen", "h5", White, -17},
    {"black queen out early", "rnb1kbnr/pppppppp/8/8/7q/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "too early developed queen", "h4", Black, -17},
};

// Turns the short form used in the tables into the column the report prints, since CheckTerms
// compares the two as whole strings: "e5" becomes "(e5)", "K" becomes "[KS]" and an empty string
// four dots.
std::string WhereText(const char* where) {
    if (!*where) return "....";
    // The capital wing letters cannot be mistaken for a square, which has two characters and a
    // small file letter. strcmp gives 0 for equal strings, hence the negation.
    if (!std::strcmp(where, "Q")) return "[QS]";
    if (!std::strcmp(where, "K")) return "[KS]";
    return std::string("(") + where + ")";
}

// Runs every row through the full report instead of reading single terms from the evaluation. Each
// row checks one line, picked out by label, place and colour, and ignores the others, so a
// position may show further terms without harm.
void CheckTerms(const TermCase* cases, size_t count) {
    static Position p;
    for (size_t i = 0; i < count; i++) {
        const TermCase& c = cases[i];
        // A null root leaves the castling rights at the root as the FEN has them, so such a row
        // shows no loss of castling.
        SetupEval(&p, c.fen, c.root);
        // Zero is a real ply that one king table row asks for, so the test is for a negative
        // number and not for zero. It follows the setup, which would otherwise overwrite it.
        if (c.gamePly >= 0) p.gamePly = c.gamePly;
        const std::vector<ReportLine> lines = ParseReport(EvalReport(&p));
        const std::string where = WhereText(c.where);
        const char* colour = c.side == White ? "white" : "black";
        int found = 0;
        for (const ReportLine& line : lines) {
            // All three must agree. In the twin pawn positions, for example, d4 and e4 each have a
            // line with the same label and colour, and only the place tells them apart.
            if (line.label != c.label || line.where != where || line.colour != colour) continue;
            found++;
            // Score lines show Black's terms negated; danger points never are.
            const int shown = (c.side == Black && !line.danger) ? -c.amount : c.amount;
            // A black passed pawn worth 40 is printed as -40 and a black isolated pawn of -20 as
            // 20, but 16 open line points against Black stay 16.
            EXPECT_EQ(line.value, shown) << c.what;
        }
        // Without this count a term that never appears would pass, as the loop would have nothing
        // to compare. It also catches a line printed twice, and for a row with amount 0 it demands
        // that there is none.
        EXPECT_EQ(found, c.amount != 0 ? 1 : 0) << c.what << ": \"" << c.label << "\" " << where;
    }
}

// One test for each table, so that a failure names the group of terms. The length comes from the
// array itself, and a new row is picked up without further change.
TEST(EvaluateTerms, Pawns) { CheckTerms(PawnCases, std::size(PawnCases)); }
TEST(EvaluateTerms, KingSafety) { CheckTerms(KingCases, std::size(KingCases)); }
TEST(EvaluateTerms, Pieces) { CheckTerms(PieceCases, std::size(PieceCases)); }

// The same step into the searched line that the search would make.
TEST(EvaluateTerms, CastlingLossAfterAMoveFromTheRoot) {
    static Position p;
    // A king step loses both rights and a rook move only one, yet each costs 40. Castling gives up
    // the rights too but is what they were for, so it must cost nothing.
    struct {
        Move move;
        int penalty;
    } const steps[] = {
        {MakeMove(King, E1, F1), -40},
        {MakeMove(King, E1, G1, SpecialCastling), 0},
        {MakeMove(Rook, H1, G1), -40},
    };
    for (const auto& step : steps) {
        // Set up again for every step, as the move of the step before is never taken back. This
        // also records the full rights at the root, against which the loss is measured.
        SetupEval(&p, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1");
        // DoMove needs a place to store what it changes, though nothing here undoes the move.
        MoveBackup backup;
        DoMove(&p, step.move, &backup);
        // DoMove leaves the side to move as it was, so the turn is passed on separately, and the
        // ply then says that the position is one half-move away from the root.
        FlipSide(&p);
        p.ply++;
        int found = 0;
        // The colour is not looked at. Black keeps its rights in all three steps, so a second line
        // with this label could only be wrong and would raise the count above 1.
        for (const ReportLine& line : ParseReport(EvalReport(&p)))
            if (line.label == "castling loss penalty") {
                found++;
                EXPECT_EQ(line.value, step.penalty);
            }
        // The message gives the target as a square number. Castling and the rook move both end on
        // g1, but they differ in the count expected, 0 for castling and 1 for the rook.
        EXPECT_EQ(found, step.penalty ? 1 : 0) << MoveDst(step.move);
    }
}

// Evaluate may write the phase into the position and nothing else. The search goes on with the
// same position afterwards, so any other trace would be carried into later moves.
TEST(Evaluate, LeavesThePositionAsItWas) {
    static Position p, before;
    SetupEval(&p, "1k1r3r/ppp1qpp1/2nbbn1p/4p3/2B1P3/2N1BN1P/PP2QPP1/3R1RK1 w - - 0 14");
    // A ply other than 0 makes it visible if the evaluation were to reset or change it.
    p.ply = 7;
    // Taken after the ply is set, so that the comparison covers it as well.
    before = p;
    // The first pass goes through the report and the second, below, through the silent call, so
    // both ways of running the evaluation are compared.
    EvalReport(&p);
    // At move 14 the game is well short of ply 42, and the white king on g1 would keep the opening
    // in any case.
    EXPECT_EQ(p.phase, PhaseOpening);
    // The one permitted change is put back first, because the comparison that follows takes in
    // every byte of the structure.
    p.phase = before.phase;
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    Evaluate(&p, 0);
    p.phase = before.phase;
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(Evaluate, SilentWithoutExplain) {
    static Position p;
    // The start position is worth 0 in total but still has terms to report, such as the pawn table
    // sum of -6, so empty output here means that printing is off and not that there was nothing to
    // say.
    SetupEval(&p, StartFen);
    EXPECT_EQ(CaptureOutput([&] { Evaluate(&p, 0); }), "");
}
}  // namespace
