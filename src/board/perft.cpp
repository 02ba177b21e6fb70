// perft.cpp - the legal move tree count over the search's own primitives.
#include "board/perft.h"
#include "board/rules.h"
#include "types.h"

uint64_t Perft(Position* p, int depth) {
    if (depth == 0) return 1;
    // The last ply is counted, not walked.
    if (depth == 1) return uint64_t(CountLegal(p));
    Move moves[MaxMoves];
    const int count = GenerateLegal(p, moves);
    uint64_t nodes = 0;
    for (int i = 0; i < count; i++) {
        MoveBackup backup;
        DoMove(p, moves[i], &backup);
        FlipSide(p);
        p->ply++;
        nodes += Perft(p, depth - 1);
        p->ply--;
        FlipSide(p);
        UndoMove(p, &backup);
    }
    return nodes;
}
