// eval_report.cpp - the printers of the evaluation report: section headers, score
// lines in pawns from White's view, and king-danger lines.
#include "eval/eval.h"
#include "platform/output.h"
#include "types.h"

static const char* ColourWord(int colour) {
    return colour == White ? "white" : colour >= ColourBoth ? "both" : "black";
}

void ExplainHeader(const char* title) {
    PrintOut("          %20.20s -----------+-COLOR-+--SCORE-+---\n", title);
}

void ExplainScore(const char* label, int square, int colour, int value) {
    char squareText[5] = "....";
    if (square >= 0) {
        squareText[0] = '(';
        squareText[1] = "abcdefgh"[File(square)];
        squareText[2] = "12345678"[Rank(square)];
        squareText[3] = ')';
    }
    // Black's terms are kept from Black's view; the report reads from White's.
    if (colour == Black) value = -value;
    PrintOut("  %34.34s %4.4s | %5.5s | %+6.2f |\n", label, squareText, ColourWord(colour), value / 100.0);
}

void ExplainDanger(const char* label, int kingside, int colour, int value) {
    PrintOut("  %34.34s [%cS] | %5.5s | %3d kd |\n", label, kingside ? 'K' : 'Q', ColourWord(colour), value);
}
