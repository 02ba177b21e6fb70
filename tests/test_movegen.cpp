// The generators: order of the moves, the forcing/quiet split, castling
// conditions, and the attack test's examples.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/rules.h"
#include "test_support.h"
#include "types.h"

namespace {
std::vector<std::string> Texts(const Move* moves, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; i++) {
        char text[6];
        MoveToUci(moves[i], text);
        texts.push_back(text);
    }
    return texts;
}

TEST(GenerateN, InitialPositionInGenerationOrder) {
    static Position p;
    SetupFen(&p, StartFen);
    Move moves[MaxMoves];
    EXPECT_EQ(GenerateAP(&p, moves, 0), 0);
    const int count = GenerateN(&p, moves, 0);
    const std::vector<std::string> expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3",
                                               "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                               "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
    EXPECT_EQ(Texts(moves, count), expected);
    EXPECT_EQ(MoveSpecialOf(moves[5]), SpecialDoublePush);
    EXPECT_EQ(MoveSpecialOf(moves[4]), SpecialNone);
    // GenerateN appends after what is there.
    EXPECT_EQ(GenerateN(&p, moves, 7), 27);
}

TEST(GenerateN, BlackDoublePushBeforeSinglePush) {
    static Position p;
    SetupFen(&p, "4k3/p7/8/8/8/8/8/4K3 b - - 0 1");
    Move moves[MaxMoves];
    const int count = GenerateN(&p, moves, 0);
    const std::vector<std::string> expected = {"a7a5", "a7a6", "e8d7", "e8e7", "e8f7", "e8d8", "e8f8"};
    EXPECT_EQ(Texts(moves, count), expected);
}

struct CastleCase {
    const char* fen;
    std::vector<std::string> castles;  // castling moves expected, in order
};

TEST(GenerateN, CastlingConditions) {
    const CastleCase cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}},
        {"4k3/8/8/8/8/8/8/R3K2R w K - 0 1", {"e1g1"}},  // flags 2: short only
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", {"e1c1"}},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {}},
        {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", {"e1c1"}},           // g1 occupied
        {"4k3/8/8/8/2b5/8/8/R3K2R w KQ - 0 1", {"e1c1"}},          // f1 attacked
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", {"e1g1"}},             // no rook on a1
        {"4k3/8/8/8/8/8/8/R3K2B w KQ - 0 1", {"e1c1"}},            // a bishop on h1
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}},  // b1 attacked: allowed
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", {"e1g1"}},           // b1 occupied
        {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", {}},                // in check
        {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", {"e1g1"}},          // d1 attacked
        {"4k3/8/8/8/8/8/8/R4RK1 w KQ - 0 1", {}},                  // king away from e1
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {"e8g8", "e8c8"}},
        {"r3k2r/8/8/8/7B/8/8/4K3 b kq - 0 1", {"e8g8"}},  // d8 attacked
    };
    static Position p;
    for (const CastleCase& c : cases) {
        SetupFen(&p, c.fen);
        Move moves[MaxMoves];
        const int count = GenerateN(&p, moves, 0);
        std::vector<Move> castles;
        for (int i = 0; i < count; i++)
            if (MoveSpecialOf(moves[i]) == SpecialCastling) castles.push_back(moves[i]);
        EXPECT_EQ(Texts(castles.data(), int(castles.size())), c.castles) << c.fen;
        for (Move m : castles) EXPECT_EQ(MovePiece(m), King);
    }
}

TEST(GenerateAP, CapturesPromotionsAndEnPassant) {
    static Position p;
    Move moves[MaxMoves];
    // e5xd6 en passant, only while the square is set.
    SetupFen(&p, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    int count = GenerateAP(&p, moves, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(moves[0], MakeMove(Pawn, E5, D6, SpecialEnPassant, 0, 0));
    SetupFen(&p, "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(GenerateAP(&p, moves, 0), 0);

    // b7 with a rook on a8 and b8 empty: four capture promotions, then four pushes.
    SetupFen(&p, "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    count = GenerateAP(&p, moves, 0);
    const std::vector<std::string> expected = {"b7a8q", "b7a8r", "b7a8b", "b7a8n",
                                               "b7b8q", "b7b8r", "b7b8b", "b7b8n"};
    EXPECT_EQ(Texts(moves, count), expected);
    EXPECT_EQ(MoveCaptured(moves[0]), Rook);
    EXPECT_EQ(MoveCaptured(moves[4]), 0);

    // A blocked seventh-rank pawn with nothing to take yields nothing, here and in GenerateN.
    SetupFen(&p, "1n2k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(GenerateAP(&p, moves, 0), 0);
    SetupFen(&p, "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    count = GenerateN(&p, moves, 0);
    for (int i = 0; i < count; i++) EXPECT_NE(MovePiece(moves[i]), Pawn);

    // A king capture is one move with special 5, also for a pawn on the last rank.
    SetupFen(&p, "3k4/4P3/8/8/8/8/8/4K3 w - - 0 1");
    count = GenerateAP(&p, moves, 0);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(moves[0], MakeMove(Pawn, E7, D8, SpecialKingCapture, 0, King));
}

TEST(Generators, SplitEveryMoveOnceAcrossAPositionSet) {
    // GenerateAP holds exactly the captures and promotions, GenerateN the rest.
    static Position p;
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    for (const char* fen : fens) {
        SetupFen(&p, fen);
        Move forcing[MaxMoves], quiet[MaxMoves];
        const int nf = GenerateAP(&p, forcing, 0);
        const int nq = GenerateN(&p, quiet, 0);
        for (int i = 0; i < nf; i++) {
            const bool capture =
                p.board[MoveDst(forcing[i])] != 0 || MoveSpecialOf(forcing[i]) == SpecialEnPassant;
            EXPECT_TRUE(capture || MoveSpecialOf(forcing[i]) == SpecialPromotion) << fen;
        }
        for (int i = 0; i < nq; i++) {
            EXPECT_EQ(p.board[MoveDst(quiet[i])], 0) << fen;
            EXPECT_NE(MoveSpecialOf(quiet[i]), SpecialPromotion) << fen;
        }
    }
}

TEST(IsAttacked, Examples) {
    static Position p;
    SetupFen(&p, "4k3/8/8/3p4/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(IsAttacked(&p, C4), 1);
    EXPECT_EQ(IsAttacked(&p, E4), 1);
    EXPECT_EQ(IsAttacked(&p, D4), 0);

    SetupFen(&p, "r3k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(IsAttacked(&p, A1), 1);
    SetupFen(&p, "r3k3/8/8/8/P7/8/8/4K3 w - - 0 1");  // own piece blocks
    EXPECT_EQ(IsAttacked(&p, A1), 0);
    SetupFen(&p, "r3k3/8/8/8/p7/8/8/4K3 w - - 0 1");  // enemy piece blocks too
    EXPECT_EQ(IsAttacked(&p, A1), 0);

    SetupFen(&p, "4r1k1/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(IsAttacked(&p, E1), 1);
    // The enemy king attacks the squares around it; occupants play no part.
    SetupFen(&p, "8/8/8/3k4/8/3K4/8/8 w - - 0 1");
    EXPECT_EQ(IsAttacked(&p, D4), 1);
    EXPECT_EQ(IsAttacked(&p, D5), 0);
    SetupFen(&p, "8/8/8/3k4/3p4/8/8/3QK3 w - - 0 1");
    EXPECT_EQ(IsAttacked(&p, D4), 1);  // a black pawn on d4 is still covered by its king
}

TEST(GenerateAP, ReportsAndDumpsAFaultyBoard) {
    static Position p;
    SetupFen(&p, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    p.board[E1] = 7;  // the king square holds an unknown code
    Move moves[MaxMoves];
    std::string out = CaptureOutput([&] { EXPECT_EQ(GenerateAP(&p, moves, 0), 0); });
    std::string dump =
        "Error in generate(89): unknown figure in GenerateAP()!"
        "\nexamining move: : e1->a1 (t: 0/p: 7/c: 0)\n";
    const std::string king = "xxxx1xxx\n" + std::string(7 * 9, 'x');
    std::string empty;
    for (int i = 0; i < 8; i++) empty += "xxxxxxxx\n";
    std::string kingBoard = "xxxx1xxx\n";
    for (int i = 0; i < 7; i++) kingBoard += "xxxxxxxx\n";
    dump += kingBoard + "-" + empty + "-" + empty + "-" + empty + "-" + empty + "-" + kingBoard + "-";
    EXPECT_EQ(out, dump);
    out = CaptureOutput([&] { EXPECT_EQ(GenerateN(&p, moves, 0), 0); });
    EXPECT_EQ(out, "Error in generate(35): unknown figure in GenerateN()!");
}
// The count without a list equals the list's length everywhere: checks,
// pins, en passant, castling and promotions met along random games.
TEST(MoveGeneration, CountLegalEqualsTheListedMoves) {
    static Position p;
    std::mt19937 random(3);
    int compared = 0, inCheck = 0;
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                            "8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 1", "8/8/8/8/k2Pp2Q/8/8/4K3 b - d3 0 1"}) {
        for (int game = 0; game < 20; game++) {
            SetupFen(&p, fen);
            for (int ply = 0; ply < 120; ply++) {
                Move moves[MaxMoves];
                const int count = GenerateLegal(&p, moves);
                ASSERT_EQ(CountLegal(&p), count) << fen << " game " << game << " ply " << ply;
                compared++;
                inCheck += IsAttacked(&p, p.kingSquare[p.sideToMove]);
                if (count == 0 || !MakeGameMove(&p, moves[random() % unsigned(count)])) break;
            }
        }
    }
    EXPECT_GT(compared, 5000);
    EXPECT_GT(inCheck, 100);
}

// Pins decided from the tables: a pinned piece keeps to its line, and an
// en-passant capture that would bare the king along the rank is refused.
TEST(MoveGeneration, PinnedPiecesAndTheRankPinOfEnPassant) {
    static Position p;
    Move moves[MaxMoves];
    SetupFen(&p, "8/8/8/8/k2Pp2Q/8/8/4K3 b - d3 0 1");  // exd3 bares the king to the queen
    int count = GenerateLegal(&p, moves);
    EXPECT_EQ(CountLegal(&p), count);
    for (int i = 0; i < count; i++) EXPECT_NE(MoveSpecialOf(moves[i]), SpecialEnPassant);
    SetupFen(&p, "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");  // the bishop is pinned: no move of it
    count = GenerateLegal(&p, moves);
    EXPECT_EQ(CountLegal(&p), count);
    for (int i = 0; i < count; i++) EXPECT_NE(MovePiece(moves[i]), Bishop);
    SetupFen(&p, "4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");  // the rook may move along the file only
    count = GenerateLegal(&p, moves);
    EXPECT_EQ(CountLegal(&p), count);
    for (int i = 0; i < count; i++) {
        if (MovePiece(moves[i]) == Rook) {
            EXPECT_EQ(File(MoveDst(moves[i])), 4);
        }
    }
}
}  // namespace

namespace {
// In check, a move the tables call surely illegal is illegal when made and
// tested, and for king moves the two agree both ways: along random games, and
// in a double check, a check a pinned piece could block, and a check by an
// adjacent king.
TEST(MoveGeneration, SurelyIllegalInCheckAgreesWithMakingTheMove) {
    static Position p;
    std::mt19937 random(5);
    int positions = 0, decided = 0, kingMoves = 0;
    auto compare = [&](const std::string& where) {
        if (!IsAttacked(&p, p.kingSquare[p.sideToMove])) return;
        positions++;
        const CheckView view = ViewCheck(&p);
        Move moves[MaxMoves];
        const int count = GenerateN(&p, moves, GenerateAP(&p, moves, 0));
        for (int i = 0; i < count; i++) {
            const Move m = moves[i];
            if (MoveCaptured(m) == King) continue;
            const int surely = SurelyLeavesKingAttacked(&p, view, m);
            const int safe = KeepsKingSafe(&p, m);
            char text[6];
            MoveToUci(m, text);
            if (surely) {
                ASSERT_FALSE(safe) << where << " " << text;
            }
            if (MoveSrc(m) == p.kingSquare[p.sideToMove]) {
                ASSERT_EQ(surely, !safe) << where << " " << text;
                kingMoves++;
            }
            decided += surely;
        }
    };
    for (const char* fen : {"4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1",    // double check: rook and knight
                            "4k3/8/8/8/1b6/8/3N4/r3K3 w - - 0 1",  // the knight that could block is pinned
                            "8/8/8/8/8/3k4/3K4/8 w - - 0 1",       // kings side by side
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"}) {
        SetupFen(&p, fen);
        compare(fen);
    }
    EXPECT_EQ(positions, 3);  // the last one is not in check
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 1"}) {
        for (int game = 0; game < 40; game++) {
            SetupFen(&p, fen);
            for (int ply = 0; ply < 120; ply++) {
                compare(std::string(fen) + " game " + std::to_string(game) + " ply " + std::to_string(ply));
                Move moves[MaxMoves];
                const int count = GenerateLegal(&p, moves);
                if (count == 0 || !MakeGameMove(&p, moves[random() % unsigned(count)])) break;
            }
        }
    }
    EXPECT_GT(positions, 1000);
    EXPECT_GT(decided, 20000);
    EXPECT_GT(kingMoves, 5000);
}
}  // namespace
