// draw.cpp - the three draws by rule: lack of mating material, threefold
// repetition since the last capture or pawn move, and the fifty-move rule.
#include "board/rules.h"
#include "types.h"

int RepetitionCount(const Position* p) {
    // The window starts with the position right after the last capture or
    // pawn move (or the game's first position, whose key the set-up stores),
    // so that every position counts each time it stood on the board.
    const int now = p->gamePly + p->ply;
    int seen = 0;
    for (int i = p->lastIrreversible; i <= now; i++) seen += p->keyHistory[i] == p->hashKey;
    return seen;
}

int IsDraw(Position* p, int* drawScore, int setStatus) {
    int status = StatusRunning;
    if (p->pawnCount[0] == 0 && p->material[0] < 301 && p->pawnCount[1] == 0 && p->material[1] < 301) {
        status = StatusMaterialDraw;
    } else if (RepetitionCount(p) >= 3) {
        status = StatusRepetitionDraw;
    }
    if (status == StatusRunning && p->halfmoveClock >= 100) status = StatusFiftyMoveDraw;
    if (status == StatusRunning) return 0;
    *drawScore = 0;
    if (setStatus) p->gameStatus = status;
    return 1;
}
