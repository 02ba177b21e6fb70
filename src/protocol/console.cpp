// console.cpp - the console game driver: the dot commands, the person's move
// and the engine's answer.
#include <cstdio>
#include <cstring>

#include "board/notation.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "platform/output.h"
#include "protocol/console.h"
#include "protocol/tavi.h"
#include "protocol/uci.h"
#include "types.h"

int ConsoleDepth = 5;

static void TakeBackMovePair(Position* p) {
    // Two half-moves at a time, and never into undo records older than the
    // last set-up (they were never written).
    if (p->moveNumber <= 1 || p->gamePly - 2 < p->setupPly) return;
    TakeBackGameMove(p);
    TakeBackGameMove(p);
}

Move HandleConsoleLine(Position* p, const char* line) {
    if (line[0] != '.') return ParseMove(p, line);
    switch (line[1]) {
        case 'e': Evaluate(p, 1); break;
        case 'h': {
            // An analysis is no game move: whatever it finds, the game goes on.
            HandleGo(p, "infinite");
            break;
        }
        case 'l':
            if (line[2] >= '1' && line[2] <= '9') {
                ConsoleDepth = line[2] - '0';
                PrintOut("New search depth: %d", ConsoleDepth);
            }
            break;
        case 'q': KeepRunning = 0; break;
        case 'u': TakeBackMovePair(p); break;
        default: break;
    }
    return 0;
}

void HandleConsoleInput(Position* p, const char* line) {
    p->userMove = HandleConsoleLine(p, line);
    if (p->userMove == 0) return;

    // Whatever status a UCI search or set-up left is no result of this game:
    // only this move and the answer to it may end it.
    p->gameStatus = StatusRunning;
    // The person's move; room for it and for the answer in the game record.
    MoveBackup* backup =
        GamePlyFor(p, p->sideToMove) + 1 < MaxGamePlies ? BeginGameMove(p, p->userMove) : nullptr;
    if (!backup) {
        PrintOut("The game record is full: no more moves can be played in this game.\n");
        return;
    }
    if (IsAttacked(p, p->kingSquare[p->sideToMove])) {
        PrintOut("illegal move, you're in check!");
        UndoMove(p, backup);
        return;
    }
    int drawScore;
    IsDraw(p, &drawScore, 1);
    if (AnnounceGameEnd(p)) return;
    FinishGameMove(p);

    // The engine's answer.
    char arguments[] = "depth 0";
    arguments[6] = char('0' + ConsoleDepth);
    const SearchResult answer = HandleGo(p, arguments);  // in console mode it also watches for a key
    p->gameStatus = answer.status;
    if (AnnounceGameEnd(p)) return;
    if (answer.move == 0 || !BeginGameMove(p, answer.move)) return;
    IsDraw(p, &drawScore, 1);
    FinishGameMove(p);
    PrintOut("      |--> My move: ");
    TAVIPrintMove(answer.move);
    PrintOut("\n");
    // A move that draws is shown on the board before the game ends with it.
    if (p->gameStatus != StatusRunning) {
        PrintBoard(p);
        AnnounceGameEnd(p);
    }
}
