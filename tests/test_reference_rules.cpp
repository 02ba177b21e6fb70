// The end-to-end tests judge the engine with reference_rules, a generator of
// their own; these tests prove that judge: perft counts from the published
// tables, then the odd positions where generators usually go wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "reference_rules.h"

namespace {

constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* Position3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
constexpr const char* Position4 = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
constexpr const char* Position5 = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

TEST(ReferenceRules, PerftCountsMatchThePublishedTables) {
    const struct {
        const char* fen;
        std::vector<uint64_t> counts;  // depth 1, 2, ...
    } cases[] = {
        {StartFen, {20, 400, 8902, 197281}}, {Kiwipete, {48, 2039, 97862}},
        {Position3, {14, 191, 2812, 43238}}, {Position4, {6, 264, 9467}},
        {Position5, {44, 1486, 62379}},
    };
    for (const auto& c : cases) {
        RefPosition p;
        ASSERT_TRUE(RefSetFen(&p, c.fen)) << c.fen;
        for (size_t depth = 1; depth <= c.counts.size(); depth++)
            EXPECT_EQ(RefPerft(p, int(depth)), c.counts[depth - 1]) << "depth " << depth << " " << c.fen;
    }
}

// Chess960: the published list (Shredder-FEN) and start positions in X-FEN,
// and the castling cases one by one, written as the king taking its rook.
TEST(ReferenceRules, Chess960PerftAndCastling) {
    const struct {
        const char* fen;
        std::vector<uint64_t> counts;
    } cases[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", {21, 528, 12189}},
        {"2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9", {21, 807, 18002}},
        {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", {20, 479, 10471}},
        {"qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9", {22, 593, 13440}},
        {"n1bb1rkr/qpnppppp/2p5/p7/P1P5/5P2/1P1PPRPP/NQBBN1KR w Hhf - 1 9", {27, 697, 18724}},
        {"qnr1bkrb/pppp2pp/3np3/5p2/8/P2P2P1/NPP1PP1P/QN1RBKRB w GDg - 3 9", {33, 823, 26895}},
        {"rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1", {20, 400, 9006}},
    };
    for (const auto& c : cases) {
        RefPosition p;
        ASSERT_TRUE(RefSetFen(&p, c.fen, true)) << c.fen;
        for (size_t depth = 1; depth <= c.counts.size(); depth++)
            EXPECT_EQ(RefPerft(p, int(depth)), c.counts[depth - 1]) << "depth " << depth << " " << c.fen;
    }
    const struct {
        const char* fen;
        const char* castling;  // "" for none
        const char* after;     // the FEN after it
    } castlings[] = {
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/5KR1 w K - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"4k3/8/8/8/8/8/8/RK6 w Q - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Qq - 0 1", "e8a8", "2kr3r/8/8/8/8/8/8/R3K2R w A - 1 2"},
        {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "", ""},
        {"4k3/8/8/8/8/8/5r2/1K5R w H - 0 1", "", ""},
    };
    for (const auto& c : castlings) {
        RefPosition p;
        ASSERT_TRUE(RefSetFen(&p, c.fen, true)) << c.fen;
        std::vector<std::string> kingMoves;
        for (const std::string& m : RefLegalMoves(p))
            if (p.board[(m[1] - '1') * 8 + (m[0] - 'a')] == (p.toMove == RefWhite ? 'K' : 'k') &&
                p.board[(m[3] - '1') * 8 + (m[2] - 'a')] != '.')
                kingMoves.push_back(m);
        if (!*c.castling) {
            EXPECT_TRUE(kingMoves.empty()) << c.fen;
            continue;
        }
        ASSERT_EQ(kingMoves, std::vector<std::string>{c.castling}) << c.fen;
        ASSERT_TRUE(RefPlayMove(&p, c.castling));
        EXPECT_EQ(RefFen(p), c.after);
    }
}

// Each case plays the moves given, then asks whether one more is legal; the
// answer is read both from the legal-move list and from RefLegalPrefix.
TEST(ReferenceRules, OddPositions) {
    const struct {
        const char* fen;
        const char* played;
        const char* move;
        bool legal;
    } cases[] = {
        // En passant: real only right after the double step over the square.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "", "e5d6", true},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "", "e4d3", true},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", "", "e5d6", false},     // no pawn behind the square
        {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", "", "e5d6", false},  // the pawn never left d7
        {"4k3/8/8/8/3pP3/8/8/4K3 w - d5 0 1", "", "e4d5", false},    // wrong rank
        {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "", "e5d6", false},     // both pawns leave the rank: check
        {"8/8/8/K2pP3/8/8/8/7k w - d6 0 1", "", "e5d6", true},
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5", "e5d6", true},
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - - 0 1", "d7d5 e1e2 e8e7", "e5d6", false},  // too late
        // Castling: king and rook at home, the right held, the way empty and
        // the king's squares unattacked.
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "", "e1g1", true},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "", "e1c1", true},
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", "", "e1g1", false},
        {"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", "", "e1g1", false},  // no rook at all
        {"4k3/8/8/8/8/8/7R/4K3 w K - 0 1", "h2h1 e8e7", "e1g1", false},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1e2 e8e7 e2e1 e7e8", "e1g1", false},
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", "", "e1c1", false},
        {"4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", "", "e1g1", false},  // in check
        {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "", "e1g1", false},  // crosses f1
        {"4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", "", "e1g1", false},  // lands on g1
        {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", "", "e1c1", true},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "", "e1c1", true},  // only the rook crosses b1
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "", "e8c8", true},
        // Promotion, pins, kings.
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8n", true},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "", "a7a8", false},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "", "e2c3", false},
        {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "", "e1e2", false},
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", "", "e1e8", false},  // a king is never taken
    };
    for (const auto& c : cases) {
        RefPosition p;
        ASSERT_TRUE(RefSetFen(&p, c.fen)) << c.fen;
        std::vector<std::string> moves = Words(c.played);
        for (const std::string& move : moves) ASSERT_TRUE(RefPlayMove(&p, move)) << move << " in " << c.fen;
        const std::vector<std::string> legal = RefLegalMoves(p);
        const bool listed = std::find(legal.begin(), legal.end(), c.move) != legal.end();
        EXPECT_EQ(listed, c.legal) << c.move << " after '" << c.played << "' in " << c.fen;
        moves.push_back(c.move);
        EXPECT_EQ(RefLegalPrefix(c.fen, moves), int(moves.size()) - (c.legal ? 0 : 1)) << c.fen;
    }
}

TEST(ReferenceRules, MalformedFensAreRefused) {
    const char* refused[] = {
        "",
        "4k3/8/8/8/8/8/8/4K3 w -",          // three fields
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 9",  // seven
        "4k3/8/8/8/8/8/8/4K2 w - - 0 1",    // seven files
        "4k4/8/8/8/8/8/8/4K3 w - - 0 1",    // nine
        "4k3/8/8/8/8/8/4K3 w - - 0 1",      // seven ranks
        "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1",  // nine
        "4k3/8/8/8/8/8/8/8 w - - 0 1",      // no white king
        "4kk2/8/8/8/8/8/8/4K3 w - - 0 1",   // two black kings
        "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",   // pawn on the last rank
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w KX - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w KK - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - x 1",
        "4k3/8/8/8/8/8/8/4X3 w - - 0 1",
    };
    for (const char* fen : refused) {
        RefPosition p;
        EXPECT_FALSE(RefSetFen(&p, fen)) << fen;
        EXPECT_EQ(RefLegalPrefix(fen, {"e1e2"}), -1) << fen;
    }
    // Missing counters and impossible rights and squares are no malformed text.
    RefPosition p;
    ASSERT_TRUE(RefSetFen(&p, "4k3/8/8/8/8/8/8/4K3 w KQkq e6"));
    EXPECT_EQ(RefFen(p), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
}

// The end-to-end tests rely on what the random positions promise, and on
// their holding true as well as impossible castling and en-passant fields.
TEST(ReferenceRules, RandomPositionsKeepTheirPromises) {
    int realEp = 0, droppedEp = 0, realCastling = 0, droppedCastling = 0;
    for (uint32_t seed = 0; seed < 300; seed++) {
        for (bool inCheck : {false, true}) {
            const std::string fen = RefRandomFen(seed, inCheck);
            EXPECT_EQ(fen, RefRandomFen(seed, inCheck));
            RefPosition p;
            ASSERT_TRUE(RefSetFen(&p, fen)) << fen;
            const RefSide moved = p.toMove == RefWhite ? RefBlack : RefWhite;
            EXPECT_EQ(RefInCheck(p, moved), inCheck) << fen;
            int kings[2] = {-1, -1};
            for (int s = 0; s < 64; s++)
                if (p.board[s] == 'K' || p.board[s] == 'k') kings[p.board[s] == 'k'] = s;
            EXPECT_TRUE(std::abs(kings[0] % 8 - kings[1] % 8) > 1 ||
                        std::abs(kings[0] / 8 - kings[1] / 8) > 1)
                << fen;
            const std::vector<std::string> given = Words(fen), kept = Words(RefFen(p));
            realEp += kept[3] != "-";
            droppedEp += given[3] != kept[3];
            realCastling += kept[2] != "-";
            droppedCastling += given[2] != kept[2];
        }
    }
    EXPECT_GT(realEp, 10);
    EXPECT_GT(droppedEp, 10);
    EXPECT_GT(realCastling, 10);
    EXPECT_GT(droppedCastling, 10);
}

}  // namespace
