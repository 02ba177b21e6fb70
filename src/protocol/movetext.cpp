// movetext.cpp - the console dialect's move text, printed: the search's
// reports and the console game show moves this way.
#include "platform/output.h"
#include "protocol/tavi.h"
#include "types.h"

// Writes a move to the console piece by piece from the packed move word alone, so no position is
// needed.
static const char FileLetters[] = "abcdefgh";
static const char RankDigits[] = "12345678";

void TAVIPrintMove(Move move) {
    const int src = MoveSrc(move), dst = MoveDst(move);
    if (MoveSpecialOf(move) == SpecialCastling) {
        if (File(dst) == 6)
            PrintOut("0-0");
        else if (File(dst) == 2)
            PrintOut("0-0-0");
        else
            ReportError("tavi", 80, "Illegal Castling in TAVIPrintMove() detected!");
    } else {
        PrintOut("%s%c%c%c%c%c", PieceGlyph(MovePiece(move)), FileLetters[File(src)], RankDigits[Rank(src)],
                 MoveCaptured(move) ? 'x' : '-', FileLetters[File(dst)], RankDigits[Rank(dst)]);
        if (MoveSpecialOf(move) == SpecialEnPassant) PrintOut(" e.p.");
        // The promotion field counts from 0 while piece kinds run from 1, so a field of 0 prints
        // the glyph of kind 2.
        if (MoveSpecialOf(move) == SpecialPromotion) PrintOut("=%s", PieceGlyph(2 + MovePromotion(move)));
    }
    // Any bit from 23 up prints the mark; ShowNewBestLine sets MateMark on a mating line's last
    // shown move.
    if (move >> 23) PrintOut("#");
}
