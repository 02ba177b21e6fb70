// Chess960: castling with the king and rooks on any files, its FEN forms and
// its UCI notation. Published perft counts are the oracle of the rules; the
// castling cases that catch generators are set up one by one, and every
// castling of whole trees is made, checked against a rebuilt key and taken
// back in both modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/notation.h"
#include "board/perft.h"
#include "board/rules.h"
#include "test_support.h"
#include "types.h"

namespace {

// Chess960 conventions for the scope of a test, and back to standard after.
struct Chess960Scope {
    explicit Chess960Scope(int on = 1) { Chess960Mode = on; }
    ~Chess960Scope() { Chess960Mode = 0; }
};

struct EpdCase {
    std::string fen;
    uint64_t counts[7];
};

std::vector<EpdCase> ReadEpd(const char* name) {
    std::ifstream file(std::string(ENGINE_TEST_DATA) + "/" + name);
    std::vector<EpdCase> cases;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        std::stringstream fields(line);
        EpdCase c{};
        std::getline(fields, c.fen, ';');
        std::string item;
        while (std::getline(fields, item, ';')) {
            int depth;
            unsigned long long count;
            if (std::sscanf(item.c_str(), " D%d %llu", &depth, &count) == 2 && depth >= 1 && depth <= 6)
                c.counts[depth] = count;
        }
        cases.push_back(c);
    }
    return cases;
}

// The published Chess960 perft list: each position comes from another
// start arrangement, with Shredder-FEN castling fields.
TEST(Chess960Perft, PublishedListToDepthFour) {
    Chess960Scope scope;
    const std::vector<EpdCase> cases = ReadEpd("perft-chess960.epd");
    ASSERT_GE(cases.size(), 50u);
    static Position p;
    for (const EpdCase& c : cases) {
        SetupFen(&p, c.fen);
        for (int depth = 1; depth <= 4; depth++) EXPECT_EQ(Perft(&p, depth), c.counts[depth]) << c.fen;
    }
}

// Start positions themselves, written in X-FEN (KQkq for the outermost
// rooks) and in Shredder-FEN: both must give the published counts.
TEST(Chess960Perft, StartPositionsInBothFenForms) {
    Chess960Scope scope;
    const PerftCase cases[] = {
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 5, 4975808},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 5, 4975808},
        {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1", 5, 4973573},
        {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1", 5, 4973573},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 5, 4865609},
    };
    for (const PerftCase& c : cases) EXPECT_EQ(CountPerft(c), c.nodes) << c.fen;
}

// The move's fields a move text names (the parser leaves the queen in the
// promotion field of every move).
::testing::AssertionResult SameMove(Move a, Move b) {
    if (MovePiece(a) == MovePiece(b) && MoveSrc(a) == MoveSrc(b) && MoveDst(a) == MoveDst(b) &&
        MoveSpecialOf(a) == MoveSpecialOf(b) && MoveCaptured(a) == MoveCaptured(b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << a << " is not " << b;
}

// The castling moves of a position, as the generators give them.
std::vector<Move> Castlings(Position* p) {
    Move moves[MaxMoves];
    const int count = GenerateLegal(p, moves);
    std::vector<Move> castlings;
    for (int i = 0; i < count; i++)
        if (MoveSpecialOf(moves[i]) == SpecialCastling) castlings.push_back(moves[i]);
    return castlings;
}

// Each case that catches a generator, with what castling must leave on the
// back rank (king and rook squares), or no castling at all.
TEST(Chess960Castling, EveryCatchingCase) {
    Chess960Scope scope;
    const struct {
        const char* what;
        const char* fen;
        const char* uci;  // the castling in king-takes-rook notation, or "" for none
        int king, rook;   // where they stand afterwards
    } cases[] = {
        {"king already on its target", "4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", G1, F1},
        {"rook already on its target, king crosses it", "4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", G1, F1},
        {"rook already on its target, long", "4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1", C1, D1},
        {"king and rook side by side swap squares", "4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", G1, F1},
        {"rook crosses the king's target", "4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", C1, D1},
        {"king crosses the rook's target", "4k3/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", G1, F1},
        {"king already on its target, long", "4k3/8/8/8/8/8/8/1RK5 w B - 0 1", "c1b1", C1, D1},
        {"black, king on b8 and rook on a8", "rk6/8/8/8/8/8/8/4K3 b a - 0 1", "b8a8", C8, D8},
        {"a piece on the king's path", "4k3/8/8/8/8/8/8/1K3N1R w H - 0 1", "", 0, 0},
        {"a piece on the rook's path only", "4k3/8/8/8/8/8/8/RN2K3 w A - 0 1", "", 0, 0},
        {"a crossed square attacked", "4k3/8/8/8/8/8/5r2/1K5R w H - 0 1", "", 0, 0},
        {"the target attacked once the rook has gone", "4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "", 0, 0},
        {"in check", "4k3/8/8/8/8/8/2b5/1K5R w H - 0 1", "", 0, 0},
    };
    static Position p;
    for (const auto& c : cases) {
        SetupFen(&p, c.fen);
        const std::vector<Move> castlings = Castlings(&p);
        if (!*c.uci) {
            EXPECT_TRUE(castlings.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(castlings.size(), 1u) << c.what;
        char text[8];
        MoveToUci(&p, castlings[0], text);
        EXPECT_STREQ(text, c.uci) << c.what;
        // The notation reads back to the same move.
        EXPECT_TRUE(SameMove(ParseMove(&p, c.uci), castlings[0])) << c.what;
        const int s = p.sideToMove;
        ASSERT_TRUE(MakeGameMove(&p, castlings[0])) << c.what;
        EXPECT_EQ(p.board[c.king], s == White ? King : -King) << c.what;
        EXPECT_EQ(p.board[c.rook], s == White ? Rook : -Rook) << c.what;
        EXPECT_EQ(p.kingSquare[s], c.king) << c.what;
        EXPECT_EQ(p.alreadymoved[s], CastleBothLost) << c.what;
        EXPECT_EQ(p.hashKey, ComputeHashKey(&p)) << c.what;
        char why[200] = "";
        EXPECT_TRUE(GameStateIsConsistent(&p, why, sizeof why)) << c.what << ": " << why;
        // Only the king and the one rook are on the back rank: nothing else moved.
        EXPECT_EQ(CountBits(p.sidePieces[s] & (s == White ? 0xFFull : 0xFFull << 56)), 2) << c.what;
        ASSERT_TRUE(TakeBackGameMove(&p));
        static Position fresh;
        SetupFen(&fresh, c.fen);
        EXPECT_EQ(std::memcmp(p.board, fresh.board, sizeof p.board), 0) << c.what;
        EXPECT_EQ(p.hashKey, fresh.hashKey) << c.what;
    }
}

// Rights per rook: a rook that moves loses its own right only, a rook taken
// at home takes its right away, and the two rooks of one wing differ.
TEST(Chess960Castling, RightsAreKeptPerRook) {
    Chess960Scope scope;
    static Position p;
    SetupFen(&p, "4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1");
    EXPECT_EQ(p.alreadymoved[White], 0);
    ASSERT_TRUE(MakeGameMove(&p, ParseMove(&p, "g1g2")));
    EXPECT_EQ(p.alreadymoved[White], CastleShortLost);
    EXPECT_EQ(p.hashKey, ComputeHashKey(&p));

    SetupFen(&p, "4k3/8/8/8/8/8/1b6/RK5R b AH - 0 1");
    ASSERT_TRUE(MakeGameMove(&p, ParseMove(&p, "b2a1")));
    EXPECT_EQ(p.alreadymoved[White], CastleLongLost);
    EXPECT_EQ(p.hashKey, ComputeHashKey(&p));

    // X-FEN: K is the outermost rook (h1), G the inner one; different rights
    // on the same board are different positions.
    static Position outer, inner;
    SetupFen(&outer, "4k3/8/8/8/8/8/8/4K1RR w K - 0 1");
    SetupFen(&inner, "4k3/8/8/8/8/8/8/4K1RR w G - 0 1");
    EXPECT_EQ(outer.castling.rookHome[White][WingShort], H1);
    EXPECT_EQ(inner.castling.rookHome[White][WingShort], G1);
    EXPECT_NE(outer.hashKey, inner.hashKey);
    EXPECT_TRUE(Castlings(&outer).empty());  // g1 stands in the king's way
    ASSERT_EQ(Castlings(&inner).size(), 1u);
    // Standard chess draws the same keys as before Chess960 existed: the
    // rights of corner rooks add nothing.
    static Position standard;
    SetupFen(&standard, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
    EXPECT_EQ(standard.castling.keys[White][0], ZobristKeys.castleKey[White][0]);
}

// The FEN checks of standard chess hold for both forms: a right without its
// king and rook at home is dropped, with the report.
TEST(Chess960Fen, RightsWithoutKingAndRookAreDropped) {
    InitTestTables();
    const struct {
        int mode;
        const char* fen;
        uint8_t white, black;
        bool report;
    } cases[] = {
        {1, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 0, 0, false},
        {1, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, 0, false},
        {1, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", 0, 0, false},
        {1, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", 0, 0, false},
        {1, "4k3/8/8/8/8/8/8/R3K3 w HA - 0 1", CastleShortLost, 3, true},  // no rook on h1
        {1, "4k3/8/8/8/8/8/4K3/R6R w HA - 0 1", 3, 3, true},               // king off its rank
        {1, "4k3/8/8/8/8/8/8/R3K3 w K - 0 1", 3, 3, true},                 // no rook beside the king
        {1, "4k3/8/8/8/8/8/8/R3K3 w E - 0 1", 3, 3, true},                 // the king's own file
        {1, "4k3/8/8/8/8/8/8/R3K2R w AHha - 0 1", 0, 3, true},             // black has no rooks
        // Standard chess reads KQkq only, as it always has.
        {0, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", 3, 3, false},
        {0, "4k3/8/8/8/8/8/8/1R2K1R1 w KQ - 0 1", 3, 3, true},
    };
    static Position p;
    for (const auto& c : cases) {
        Chess960Scope scope(c.mode);
        NewGame(&p);
        std::vector<char> text(c.fen, c.fen + std::strlen(c.fen) + 1);
        const std::string out = CaptureOutput([&] { ParseFen(&p, text.data()); });
        EXPECT_EQ(out.find("castling right without king and rook at home dropped!") != std::string::npos,
                  c.report)
            << c.fen << ": " << out;
        EXPECT_EQ(p.alreadymoved[White], c.white) << c.fen;
        EXPECT_EQ(p.alreadymoved[Black], c.black) << c.fen;
        EXPECT_EQ(p.hashKey, ComputeHashKey(&p)) << c.fen;
        char why[200] = "";
        EXPECT_TRUE(GameStateIsConsistent(&p, why, sizeof why)) << c.fen << ": " << why;
    }
}

// UCI notation and move text in both modes.
TEST(Chess960Notation, KingTakesRookOnlyInChess960) {
    InitTestTables();
    static Position p;
    const char* fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    for (int mode : {0, 1}) {
        Chess960Scope scope(mode);
        SetupFen(&p, fen);
        const Move shortCastling = MakeMove(King, E1, G1, SpecialCastling);
        const Move longCastling = MakeMove(King, E1, C1, SpecialCastling);
        char text[8];
        MoveToUci(&p, shortCastling, text);
        EXPECT_STREQ(text, mode ? "e1h1" : "e1g1");
        MoveToUci(&p, longCastling, text);
        EXPECT_STREQ(text, mode ? "e1a1" : "e1c1");
        EXPECT_TRUE(SameMove(ParseMove(&p, mode ? "e1h1" : "e1g1"), shortCastling));
        EXPECT_TRUE(SameMove(ParseMove(&p, mode ? "e1a1" : "e1c1"), longCastling));
        // The other mode's spelling is no castling: two squares is no king
        // step, and the king does not take its own rook.
        CaptureOutput([&] { EXPECT_EQ(ParseMove(&p, mode ? "e1g1" : "e1h1"), 0u); });
        for (const char* words : {"O-O", "0-0", "o-o"})
            EXPECT_TRUE(SameMove(ParseMove(&p, words), shortCastling));
        for (const char* words : {"O-O-O", "0-0-0"})
            EXPECT_TRUE(SameMove(ParseMove(&p, words), longCastling));
    }
    // A king beside its rook: f1g1 is a castling only where g1 holds the rook.
    Chess960Scope scope;
    SetupFen(&p, "4k3/8/8/8/8/8/8/5K1R w H - 0 1");
    EXPECT_TRUE(SameMove(ParseMove(&p, "f1g1"), MakeMove(King, F1, G1)));
    EXPECT_TRUE(SameMove(ParseMove(&p, "f1h1"), MakeMove(King, F1, G1, SpecialCastling)));
    EXPECT_TRUE(SameMove(ParseMove(&p, "O-O"), MakeMove(King, F1, G1, SpecialCastling)));
}

// Every castling in the trees: the kept key equals the rebuilt one and the
// self-check holds after it; making and taking back every move restores the
// position exactly. Both modes, with standard and Chess960 positions.
int64_t castlingsChecked = 0;

void WalkCastlings(Position* p, int depth) {
    Move moves[MaxMoves];
    const int count = GenerateN(p, moves, GenerateAP(p, moves, 0));
    static Position before[8];
    std::memcpy(&before[depth], p, sizeof *p);
    for (int i = 0; i < count; i++) {
        if (MoveCaptured(moves[i]) == King) continue;
        MoveBackup backup;
        DoMove(p, moves[i], &backup);
        const bool legal = !IsAttacked(p, p->kingSquare[p->sideToMove]);
        FlipSide(p);
        if (MoveSpecialOf(moves[i]) == SpecialCastling) {
            ASSERT_EQ(p->hashKey, ComputeHashKey(p));
            char why[200] = "";
            ASSERT_TRUE(PositionIsConsistent(p, why, sizeof why)) << why;
            castlingsChecked++;
        }
        if (legal && depth > 1) {
            p->ply++;
            WalkCastlings(p, depth - 1);
            p->ply--;
        }
        FlipSide(p);
        UndoMove(p, &backup);
        ASSERT_EQ(std::memcmp(p->board, before[depth].board, sizeof p->board), 0);
        ASSERT_EQ(std::memcmp(p->pieces, before[depth].pieces, sizeof p->pieces), 0);
        ASSERT_EQ(p->hashKey, before[depth].hashKey);
        ASSERT_EQ(p->pawnKey, before[depth].pawnKey);
        ASSERT_EQ(p->allPieces, before[depth].allPieces);
        ASSERT_EQ(std::memcmp(p->material, before[depth].material, sizeof p->material), 0);
        ASSERT_EQ(std::memcmp(p->kingSquare, before[depth].kingSquare, sizeof p->kingSquare), 0);
        ASSERT_EQ(std::memcmp(p->alreadymoved, before[depth].alreadymoved, sizeof p->alreadymoved), 0);
        ASSERT_EQ(p->epSquare, before[depth].epSquare);
        ASSERT_EQ(p->halfmoveClock, before[depth].halfmoveClock);
    }
}

TEST(Chess960Castling, KeysAndTakeBackAfterEveryCastling) {
    static Position p;
    const std::vector<EpdCase> list = ReadEpd("perft-chess960.epd");
    for (int mode : {0, 1}) {
        Chess960Scope scope(mode);
        castlingsChecked = 0;
        std::vector<std::string> fens = {
            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
            "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"};
        // The Chess960 positions are read in the mode that reads them.
        if (mode)
            for (size_t i = 0; i < list.size(); i += 4) fens.push_back(list[i].fen);
        for (const std::string& fen : fens) {
            SetupFen(&p, fen);
            WalkCastlings(&p, 3);
        }
        EXPECT_GT(castlingsChecked, mode ? 1000 : 500);
    }
}

}  // namespace
