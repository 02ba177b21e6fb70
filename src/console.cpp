// console.cpp - the console game driver: the display before each line and
// the handling of typed lines.
#include <cstring>

#include "output.h"
#include "tavi.h"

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

void HandleConsoleInput(Position* position, const char* line) {
    (void)position;
    if (line[0] == '.' && line[1] == 'q') KeepRunning = 0;
}
