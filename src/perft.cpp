// perft.cpp - the legal move tree count over the search's own primitives.
#include "perft.h"

uint64_t Perft(Position* p, int depth) {
    if (depth == 0) return 1;
    Move moves[MaxMoves];
    int count = GenerateAP(p, moves, 0);
    count = GenerateN(p, moves, count);
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        // A king capture means the previous move was illegal; the callers
        // never get here with such a position, so it is simply skipped.
        if (MoveCaptured(moves[i]) == King) continue;
        MoveBackup backup;
        DoMove(p, moves[i], &backup);
        if (!IsAttacked(p, p->kingSquare[p->sideToMove])) {
            if (depth == 1) {
                nodes++;
            } else {
                FlipSide(p);
                p->ply++;
                nodes += Perft(p, depth - 1);
                p->ply--;
                FlipSide(p);
            }
        }
        UndoMove(p, &backup);
    }
    return nodes;
}
