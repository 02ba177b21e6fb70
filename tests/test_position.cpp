// Position set-up: the new game, the rebuild from a mailbox, and the FEN reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/notation.h"
#include "board/rules.h"
#include "test_support.h"
#include "types.h"

namespace {
TEST(NewGame, SetsUpTheInitialPosition) {
    static Position p;
    InitTestTables();
    NewGame(&p);
    // White pieces are positive codes and black ones negative. Only the first two ranks are
    // listed; the other entries are zero and are not read.
    const int8_t expected[64] = {4, 2, 3, 5, 6, 3, 2, 4, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int sq = 0; sq < 16; sq++) {
        EXPECT_EQ(p.board[sq], expected[sq]);
        // XOR with 56 flips the rank and keeps the file: e2 (12) becomes e7 (52). The four middle
        // ranks are covered by the allPieces mask below.
        EXPECT_EQ(p.board[sq ^ 56], -expected[sq]);
    }
    EXPECT_EQ(p.sidePieces[White], 0x000000000000FFFFULL);
    EXPECT_EQ(p.sidePieces[Black], 0xFFFF000000000000ULL);
    EXPECT_EQ(p.allPieces, 0xFFFF00000000FFFFULL);
    EXPECT_EQ(p.material[White], 3900);
    EXPECT_EQ(p.material[Black], 3900);
    EXPECT_EQ(p.pawnCount[White], 8);
    EXPECT_EQ(p.pawnCount[Black], 8);
    EXPECT_EQ(p.kingSquare[White], E1);
    EXPECT_EQ(p.kingSquare[Black], E8);
    // The OR is zero only if all three fields are. Zero flags mean that no castling right is lost,
    // and square 0 stands for no en-passant square, since a1 can never be one.
    EXPECT_EQ(p.alreadymoved[White] | p.alreadymoved[Black] | p.epSquare, 0);
    EXPECT_EQ(p.moveNumber, 1);
    EXPECT_EQ(p.ply, 1);
    EXPECT_EQ(p.gamePly, 0);
    EXPECT_EQ(p.sideToMove, White);

    // The expected key is built here from the key tables and the board, independently of NewGame.
    // sideKey is part of it with White to move, and intact castling rights contribute a key as
    // well.
    HashKey key = ZobristKeys.castleKey[0][0] ^ ZobristKeys.castleKey[1][0] ^ ZobristKeys.sideKey;
    for (int sq = 0; sq < 64; sq++)
        if (p.board[sq]) key ^= ZobristKeys.pieceKey[p.board[sq] > 0][std::abs(p.board[sq])][sq];
    EXPECT_EQ(p.hashKey, key);
}

TEST(RebuildPosition, IsIdempotentAndHandlesOddKings) {
    static Position p, before;
    SetupFen(&p, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    before = p;
    // A position that is already consistent has to come back byte for byte, so the comparison also
    // catches changes to fields that have nothing to do with the pieces.
    EXPECT_EQ(RebuildPosition(&p), 1);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);

    // No black king: its square stays; two white kings: the higher square wins.
    NewGame(&p);
    // Only the mailbox is cleared. The bitboards, counts and king squares are still those of the
    // new game when the rebuild starts.
    std::memset(p.board, 0, sizeof p.board);
    // 33 is b5, an empty square and not the e8 that NewGame stored, so finding it afterwards shows
    // that the rebuild left the field alone.
    p.kingSquare[Black] = 33;
    p.board[B2] = King;
    p.board[G7] = King;
    RebuildPosition(&p);
    EXPECT_EQ(p.kingSquare[Black], 33);
    EXPECT_EQ(p.kingSquare[White], G7);
}

// The flags count lost rights: 1 for the short side, 2 for the long side, 3 for both. "Kq"
// therefore gives White 2 and Black 1. An ep of 0 means none.
struct FenCase {
    const char* text;
    int side, whiteFlags, blackFlags, ep, clock, moveNumber;
    // Null means the text ended with its last field. A single trailing space already gives a
    // pointer to an empty string instead.
    const char* rest;  // expected text at the result, or null
};

// Move numbers are held between 1 and 500, so 0 becomes 1 and 99999999999 becomes 500.
const FenCase FenCases[] = {
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", Black, 0, 0, E3, 0, 1, nullptr},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5", Black, 0, 0, E3, 0, 1,
     "moves e7e5"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 ", Black, 0, 0, E3, 0, 1, ""},
    {"  8/8/8/8/8/8/8/K6k   w   -   -   7   33", White, 3, 3, 0, 7, 33, nullptr},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", White, 2, 1, 0, 0, 1, nullptr},
    // Rights whose king or rook is not at home are dropped.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", White, 0, 0, 0, 0, 1, nullptr},
    {"1r2k1r1/8/8/8/8/8/8/R4K1R w KQkq - 0 1", White, 3, 3, 0, 0, 1, nullptr},
    {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", White, 2, 1, 0, 0, 1, nullptr},
    // An en-passant square stands only behind a pawn that has just made its
    // double step, with the square it came from empty.
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", White, 0, 0, D6, 0, 3, nullptr},
    {"4k3/1P6/8/8/8/8/8/4K3 w - a8 0 1", White, 3, 3, 0, 0, 1, nullptr},
    {"8/8/8/6P1/8/6k1/8/1K6 w - h6 0 1", White, 3, 3, 0, 0, 1, nullptr},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", White, 0, 0, 0, 0, 1, nullptr},
    {"rnbqkbnr/ppp2ppp/3p4/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", White, 0, 0, 0, 0, 3, nullptr},
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d5 0 3", White, 0, 0, 0, 0, 3, nullptr},
    // Counters missing before a move list: defaults, and the list is kept.
    {"8/8/8/8/8/8/8/K6k b - - moves a1a2", Black, 3, 3, 0, 0, 1, "moves a1a2"},
    // Move numbers outside the game record are clamped.
    {"8/8/8/8/8/8/8/K6k w - - 0 0", White, 3, 3, 0, 0, 1, nullptr},
    {"8/8/8/8/8/8/8/K6k w - - 0 99999999999", White, 3, 3, 0, 0, 500, nullptr},
};

TEST(ParseFen, ReadsEveryField) {
    static Position p;
    InitTestTables();
    for (const FenCase& c : FenCases) {
        NewGame(&p);
        // ParseFen takes a writable buffer, so the literal is copied with its terminator. The
        // returned pointer is compared with the remaining text, so the copy has to live until the
        // end of the loop body.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        char* rest = ParseFen(&p, text.data());
        SCOPED_TRACE(c.text);
        EXPECT_EQ(p.sideToMove, c.side);
        EXPECT_EQ(p.alreadymoved[White], c.whiteFlags);
        EXPECT_EQ(p.alreadymoved[Black], c.blackFlags);
        EXPECT_EQ(p.epSquare, c.ep);
        EXPECT_EQ(p.halfmoveClock, c.clock);
        EXPECT_EQ(p.moveNumber, c.moveNumber);
        // Plies count from 0 at White's first move. Black to move at move 1 gives 2 - 2 + 1 = 1,
        // and White to move at move 33 gives 64.
        EXPECT_EQ(p.gamePly, 2 * c.moveNumber - 2 + (c.side == Black));
        EXPECT_EQ(p.hashKey, ComputeHashKey(&p));
        if (c.rest == nullptr)
            EXPECT_EQ(rest, nullptr);
        else
            EXPECT_STREQ(rest, c.rest);
    }
}

TEST(ParseFen, RefusesPositionsOutsideTheEngineBounds) {
    static Position p, before;
    InitTestTables();
    // The limits are passed by one: sixteen queens and a king make 17 pieces, and the h1 pawn is
    // the ninth. In "w - moves e1e2" the move list does not count as the fourth field. In the last
    // two rows the side that has just moved stands in check, from the rook on e7 or the pawn on
    // f2.
    const struct {
        const char* fen;
        const char* report;
    } cases[] = {
        {"8/8/8/8/8/8/8/K7 w - - 0 1",
         "Error in parse(245): FEN refused, each side needs exactly one king!\n"},
        {"k6k/8/8/8/8/8/8/K7 w - - 0 1",
         "Error in parse(245): FEN refused, each side needs exactly one king!\n"},
        {"k7/8/8/8/8/QQQQQQQQ/QQQQQQQQ/K7 w - - 0 1",
         "Error in parse(248): FEN refused, a side has more than 16 pieces or 8 pawns!\n"},
        {"k7/8/8/8/8/8/PPPPPPPP/K6P w - - 0 1",
         "Error in parse(248): FEN refused, a side has more than 16 pieces or 8 pawns!\n"},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq", "Error in parse(240): FEN refused, it needs at least four fields!\n"},
        {"4k3/8/8/8/8/8/8/4K3 w - moves e1e2",
         "Error in parse(240): FEN refused, it needs at least four fields!\n"},
        {"", "Error in parse(240): FEN refused, it needs at least four fields!\n"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",
         "Error in parse(250): FEN refused, the side not to move is in check!\n"},
        {"4k3/8/8/8/8/8/5p2/4K3 b - - 0 1",
         "Error in parse(250): FEN refused, the side not to move is in check!\n"},
    };
    for (const auto& c : cases) {
        // Black to move, clock 3 and move 20 differ from a new game's values, so a refusal that
        // reset or half filled the position would show in the byte comparison.
        SetupFen(&p, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 20");
        before = p;
        std::vector<char> text(c.fen, c.fen + std::strlen(c.fen) + 1);
        char* rest = nullptr;
        EXPECT_EQ(CaptureOutput([&] { rest = ParseFen(&p, text.data()); }), c.report) << c.fen;
        EXPECT_EQ(rest, nullptr);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.fen;
    }
}

TEST(ParseFen, StartsAFreshGameRecord) {
    static Position p;
    SetupFen(&p, StartFen);
    // These moves fill the game record, so that the checks below can tell a cleared history from
    // one that was never used.
    for (Move m : {MakeMove(Knight, G1, F3), MakeMove(Knight, G8, F6)}) MakeGameMove(&p, m);
    p.gameStatus = StatusRepetitionDraw;
    std::string text = "4k3/8/8/8/8/8/8/4K2R b K - 0 30";
    ParseFen(&p, text.data());
    // 2 * 30 - 2 + 1 for Black to move at move 30. The set-up ply and the last irreversible ply
    // start at the same value, so the record begins here.
    EXPECT_EQ(p.gamePly, 59);
    EXPECT_EQ(p.setupPly, 59);
    EXPECT_EQ(p.lastIrreversible, 59);
    EXPECT_EQ(p.gameStatus, 0);
    EXPECT_EQ(p.keyHistory[1], 0u);  // nothing left from the game before
    // The history stores the key with the side flipped, so it differs from hashKey by exactly
    // sideKey.
    EXPECT_EQ(p.keyHistory[59], p.hashKey ^ ZobristKeys.sideKey);
    EXPECT_EQ(RepetitionCount(&p), 0);  // as the key stands now, with the side flipped
    // gamePly equals setupPly, so there is no move to take back.
    EXPECT_EQ(TakeBackGameMove(&p), 0);
}

TEST(ParseFen, ReportsBadFieldsAndStillSetsUp) {
    static Position p;
    InitTestTables();
    NewGame(&p);  // white to move before
    // "i9" is wrong in both file and rank and gives two reports, while "e9" further down gives
    // only the one for the rank.
    std::string text = "4k3/8/8/8/8/8/8/4K3 x - i9 0 1";
    std::string out = CaptureOutput([&] { ParseFen(&p, text.data()); });
    EXPECT_EQ(out,
              "Error in parse(263): 2nd token!Error in parse(282): 4nd token / line!"
              "Error in parse(286): 4nd token / rank!");
    EXPECT_EQ(p.sideToMove, White);
    EXPECT_EQ(p.epSquare, 0);
    EXPECT_EQ(p.kingSquare[Black], E8);

    text = "4k3/8/8/8/8/8/8/4K3 b - e9 0 1";
    out = CaptureOutput([&] { ParseFen(&p, text.data()); });
    EXPECT_EQ(out, "Error in parse(286): 4nd token / rank!");
    EXPECT_EQ(p.epSquare, 0);

    // Impossible en-passant squares and castling rights are dropped with a
    // report each; the rest of the position is set up.
    text = "4k3/8/8/8/8/8/8/4K3 w KQ e6 0 1";
    // Both castling letters fail for want of rooks, yet they share one report. e6 fails because no
    // black pawn stands on e5.
    out = CaptureOutput([&] { ParseFen(&p, text.data()); });
    EXPECT_EQ(out,
              "Error in parse(272): castling right without king and rook at home dropped!\n"
              "Error in parse(291): no double step to that en-passant square, taken as none!\n");
    EXPECT_EQ(p.epSquare, 0);
    EXPECT_EQ(p.alreadymoved[White], 3);
    // The key has to match the rights and the en-passant square as kept, not as written in the
    // text.
    EXPECT_EQ(p.hashKey, ComputeHashKey(&p));
}

TEST(ParseFen, MalformedPlacementNeverWritesOffTheBoard) {
    static Position p;
    InitTestTables();
    NewGame(&p);
    // Too many squares in a rank, too many ranks, a letter outside the table.
    std::string text = "rnbqkbnrrrrr/pppXpppp/8/8/8/8/PPPPPPPP/RNBQKBNR/PPPP/PPPP w - - 0 1";
    // White already has its full 8 pawns and 16 pieces, so the surplus ranks of pawns would get
    // the FEN refused if they were counted.
    ParseFen(&p, text.data());
    EXPECT_EQ(p.board[H8], -Rook);
    EXPECT_EQ(p.board[D7], -Pawn);  // X skipped without advancing the file
    EXPECT_EQ(p.board[H7], 0);
    EXPECT_EQ(p.board[A1], Rook);
    // 8 pieces on rank 8, 7 pawns on rank 7 because of the X, and 16 white men make 31. A surplus
    // letter that landed on an empty square would raise the count.
    EXPECT_EQ(CountBits(p.allPieces), 31);
}

TEST(ParseFen, SamePositionByMovesAndByFenHasTheSameKey) {
    static Position byMoves, byFen;
    SetupFen(&byMoves, StartFen);
    const Move e4 = MakeMove(Pawn, E2, E4, SpecialDoublePush);
    const Move c5 = MakeMove(Pawn, C7, C5, SpecialDoublePush);
    const Move nf3 = MakeMove(Knight, G1, F3);
    for (Move m : {e4, c5, nf3}) ASSERT_EQ(MakeGameMove(&byMoves, m), 1);
    // The FEN names no en-passant square, so the keys agree only if the knight move cleared the c6
    // square left by c7c5. The key updated move by move is compared with one set up from the text.
    SetupFen(&byFen, "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    EXPECT_EQ(byMoves.hashKey, byFen.hashKey);
    // Both are 3: three moves played, and 2 * 2 - 2 + 1 from the FEN.
    EXPECT_EQ(byMoves.gamePly, byFen.gamePly);
    EXPECT_EQ(byMoves.moveNumber, 2);
}
}  // namespace
