// tavi.cpp - the console display: the board diagram, the prompt and the
// game-end announcements.
#include "protocol/tavi.h"
#include "board/rules.h"
#include "platform/output.h"
#include "types.h"

// Shows the console game as text and closes it when it ends. The prompt draws the board first and
// then warns of check, while the end of a game is read from gameStatus and replaces the position
// with a new game. A caller that wants the final board seen must therefore draw it before
// announcing the end.
void PrintBoard(const Position* p) {
    static const char border[] = "+---+---+---+---+---+---+---+---+\n";
    PrintOut("\n");
    for (int rank = 7; rank >= 0; rank--) {
        PrintOut("%s", border);
        for (int file = 0; file < 8; file++) {
            // Ranks run downwards, so the first square drawn is 7 * 8 + 0 = 56, the top left
            // corner.
            const int code = p->board[rank * 8 + file];
            const int kind = KindOf(code);
            const char* glyph = kind >= 1 && kind <= 6 ? PieceGlyph(kind) : " ";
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

void ShowConsolePrompt(const Position* p) {
    PrintBoard(p);
    if (IsAttacked(p, p->kingSquare[p->sideToMove])) {
        PrintOut("      +===================+\n");
        PrintOut("      | ! ! C H E C K ! ! |\n");
        PrintOut("      +===================+\n");
    }
    PrintOut("\n");
    PrintOut("\n%d%s> ", p->moveNumber, p->sideToMove == White ? ". (white)" : "... (black)");
}

// After a return of 1 the position already holds a new game, so the caller must drop the move it
// was handling.
int AnnounceGameEnd(Position* p) {
    switch (p->gameStatus) {
        case StatusRunning: return 0;
        case StatusRootSideMates:
        case StatusRootSideMated: {
            // Only the search sets these, and they are read right after it,
            // while its root side is still the side to move.
            const int mated = p->gameStatus == StatusRootSideMates ? !p->sideToMove : p->sideToMove;
            // With White to move, StatusRootSideMates makes Black the mated side and picks the
            // second text.
            PrintOut(mated == White ? "\nWhite checkmated! Congratulations, black player!"
                                    : "\nBlack checkmated! Congratulations, white player!");
            break;
        }
        case StatusStalemate: PrintOut("\nThis Game ends in a draw due to stalemate!"); break;
        case StatusMaterialDraw: PrintOut("\nThis Game ends in a draw for lack of mating material!"); break;
        case StatusRepetitionDraw: PrintOut("\nThis Game ends in a draw due to repetition!"); break;
        case StatusFiftyMoveDraw:
            PrintOut("\nThis Game ends in a draw for lack of captures or pawn moves in the last 50 moves!");
            break;
        // Any other status prints no result but still starts a new game.
        default: break;
    }
    PrintOut("\n\n\n\nLet's play another game!");
    NewGame(p);
    return 1;
}
