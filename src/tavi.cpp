// tavi.cpp - the console dialect: the board diagram and the move notation.
#include "engine.h"
#include "output.h"

// Turns the board and packed moves into text, printed through PrintOut or, for MoveToUci, written
// to the caller's buffer. The diagram and the console moves draw pieces from one glyph table,
// while the UCI form uses plain letters. Masking the kind with 7 keeps each lookup inside the
// table's eight entries. Nothing here changes the position or keeps state between calls.
const char* PieceGlyph(int kind) {
#ifdef _WIN32
    // The console shows these bytes in its OEM code page.
    static const char glyphs[8][2] = {{' ', 0}, {'\xF8', 0}, {'X', 0}, {'\x1E', 0},
                                      {'\xD2', 0}, {'\x04', 0}, {'\x01', 0}, {0, 0}};
#else
    // The same pictures in UTF-8, for terminals and the log alike.
    static const char* const glyphs[8] = {" ", "\xC2\xB0", "X", "\xE2\x96\xB2",
                                          "\xE2\x95\xA5", "\xE2\x99\xA6", "\xE2\x98\xBA", ""};
#endif
    return glyphs[kind & 7];
}

static const char FileLetters[] = "abcdefgh";
static const char RankDigits[] = "12345678";

void PrintBoard(const Position* p) {
    static const char border[] = "+---+---+---+---+---+---+---+---+\n";
    PrintOut("\n");
    // Rank 7 goes first so that White's side is at the bottom: the top left cell is board[56], the
    // bottom left board[0].
    for (int rank = 7; rank >= 0; rank--) {
        PrintOut("%s", border);
        for (int file = 0; file < 8; file++) {
            const int code = p->board[rank * 8 + file];
            const int kind = KindOf(code);
            const char* glyph = kind >= 1 && kind <= 6 ? PieceGlyph(kind) : " ";
            // The sign of the code tells the sides apart, as the glyphs are the same for both;
            // either form fills three columns.
            if (code < 0)
                PrintOut("|(%s)", glyph);
            else
                PrintOut("| %s ", glyph);
        }
        PrintOut("| %d\n", rank + 1);
    }
    PrintOut("%s", border);
    PrintOut("  a   b   c   d   e   f   g   h  \n");
    PrintOut("\n");
}

void TAVIPrintMove(Move move) {
    const int src = MoveSrc(move), dst = MoveDst(move);
    if (MoveSpecialOf(move) == SpecialCastling) {
        // Only the destination file tells the side: 6 is the g-file, 2 the c-file.
        if (Line(dst) == 6)
            PrintOut("0-0");
        else if (Line(dst) == 2)
            PrintOut("0-0-0");
        else
            ReportError("tavi", 80, "Illegal Castling in TAVIPrintMove() detected!");
    } else {
        PrintOut("%s%c%c%c%c%c", PieceGlyph(MovePiece(move)), FileLetters[Line(src)],
                 RankDigits[Rank(src)], MoveCaptured(move) ? 'x' : '-', FileLetters[Line(dst)],
                 RankDigits[Rank(dst)]);
        if (MoveSpecialOf(move) == SpecialEnPassant) PrintOut(" e.p.");
        // Promotion codes start at the knight, kind 2, so code 3 prints the glyph of kind 5.
        if (MoveSpecialOf(move) == SpecialPromotion) PrintOut("=%s", PieceGlyph(2 + MovePromotion(move)));
    }
    // Any bit from 23 up prints the mate sign; ReportNewBest ORs in MateMark for this.
    if (move >> 23) PrintOut("#");
}

// text needs room for six bytes, as text[5] is written even after a four-character move.
void MoveToUci(Move move, char* text) {
    const int src = MoveSrc(move), dst = MoveDst(move);
    text[0] = FileLetters[Line(src)];
    text[1] = RankDigits[Rank(src)];
    text[2] = FileLetters[Line(dst)];
    text[3] = RankDigits[Rank(dst)];
    text[4] = MoveSpecialOf(move) == SpecialPromotion ? "nbrq"[MovePromotion(move)] : '\0';
    text[5] = '\0';
}
