// draw.cpp - the three draws by rule: lack of mating material, threefold
// repetition since the last capture or pawn move, and the fifty-move rule.
#include "engine.h"

int IsDraw(Position* p, int* drawScore, int setStatus) {
    int status = StatusRunning;
    const int now = p->gamePly + p->ply;
    if (p->pawnCount[0] == 0 && p->material[0] < 301 && p->pawnCount[1] == 0 && p->material[1] < 301) {
        status = StatusMaterialDraw;
    } else if (p->lastIrreversible < now) {
        int seen = 0;
        for (int i = p->lastIrreversible + 1; i <= now; i++) seen += p->keyHistory[i] == p->hashKey;
        if (seen >= 3) status = StatusRepetitionDraw;
    }
    if (status == StatusRunning && p->halfmoveClock >= 100) status = StatusFiftyMoveDraw;
    if (status == StatusRunning) return 0;
    *drawScore = 0;
    if (setStatus) p->gameStatus = status;
    return 1;
}
