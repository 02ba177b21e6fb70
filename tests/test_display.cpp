// The console notation of moves and the board diagram.
#include <gtest/gtest.h>

#include "board/notation.h"
#include "console_glyphs.h"
#include "protocol/tavi.h"
#include "test_support.h"
#include "types.h"

namespace {
// The text holds glyphs as typed in this source; the test passes it through ConsoleGlyphs before
// comparing it with the captured output.
struct PrintCase {
    Move move;
    const char* text;
};

TEST(TAVIPrintMove, Notation) {
    InitTestTables();
    // After the two squares MakeMove takes the special kind, the promotion index and the captured
    // piece. Index 0 prints as the knight, 1 as the bishop and 3 as the queen. The en passant row
    // names no captured piece, so it prints a dash, not an x.
    const PrintCase cases[] = {
        {MakeMove(Knight, G1, F3), "Xg1-f3"},
        {MakeMove(Pawn, E4, D5, 0, 0, Pawn), "°e4xd5"},
        {MakeMove(Pawn, E5, D6, SpecialEnPassant), "°e5-d6 e.p."},
        {MakeMove(Pawn, E7, E8, SpecialPromotion, 3), "°e7-e8=♦"},
        {MakeMove(Pawn, E7, D8, SpecialPromotion, 0, Rook), "°e7xd8=X"},
        {MakeMove(Pawn, A2, A1, SpecialPromotion, 1), "°a2-a1=▲"},
        {MakeMove(King, E1, G1, SpecialCastling), "0-0"},
        {MakeMove(King, E8, C8, SpecialCastling), "0-0-0"},
        {MakeMove(Queen, D1, H5) | MateMark, "♦d1-h5#"},
        {MakeMove(King, E1, G1, SpecialCastling) | MateMark, "0-0#"},
        {MakeMove(Rook, A1, A8, 0, 0, Queen), "╥a1xa8"},
        {MakeMove(King, E1, E2), "☺e1-e2"},
        {MakeMove(Bishop, C1, G5), "▲c1-g5"},
    };
    for (const PrintCase& c : cases)
        EXPECT_EQ(CaptureOutput([&] { TAVIPrintMove(c.move); }), ConsoleGlyphs(c.text));
    // A castling that ends on neither the g-file nor the c-file prints the error text in place of
    // a move.
    EXPECT_EQ(CaptureOutput([] { TAVIPrintMove(MakeMove(King, E1, D1, SpecialCastling)); }),
              "Error in tavi(80): Illegal Castling in TAVIPrintMove() detected!");
}

TEST(MoveToUci, CoordinatesAndPromotionLetter) {
    // Four characters for the squares, one for the promotion letter and the closing zero.
    char text[6];
    MoveToUci(MakeMove(Pawn, E7, E8, SpecialPromotion, 3), text);
    EXPECT_STREQ(text, "e7e8q");
    MoveToUci(MakeMove(Pawn, B2, A1, SpecialPromotion, 0, Rook), text);
    EXPECT_STREQ(text, "b2a1n");
    MoveToUci(MakeMove(King, E1, G1, SpecialCastling), text);
    EXPECT_STREQ(text, "e1g1");
}

TEST(PrintBoard, PiecesOfBothColoursAndOddCodes) {
    static Position p;
    SetupFen(&p, "7k/8/8/8/8/8/8/K6q w - - 0 1");
    // The brackets follow the sign alone: 7 prints as a plain empty cell, -7 as empty brackets.
    p.board[D4] = 7;  // codes outside 1..6 print as empty cells
    p.board[E4] = -7;
    const std::string row = "+---+---+---+---+---+---+---+---+\n";
    const std::string empty = "|   |   |   |   |   |   |   |   |";
    std::string expected = "\n" + row + "|   |   |   |   |   |   |   |(☺)| 8\n";
    // Ranks 7 to 2 are empty except the fourth, where e4 holds the negative code.
    for (int rank = 7; rank >= 2; rank--) {
        expected += row + (rank == 4 ? "|   |   |   |   |( )|   |   |   |" : empty) + " " +
                    std::to_string(rank) + "\n";
    }
    expected += row + "| ☺ |   |   |   |   |   |   |(♦)| 1\n";
    expected += row + "  a   b   c   d   e   f   g   h  \n\n";
    EXPECT_EQ(CaptureOutput([&] { PrintBoard(&p); }), ConsoleGlyphs(expected));
}
}  // namespace
