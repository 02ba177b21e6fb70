// attack.cpp - IsAttacked, the engine's one legality and check test.
#include "board/bitboard.h"
#include "board/rules.h"
#include "types.h"

int IsAttacked(const Position* p, int sq) {
    const int us = p->sideToMove;
    const int them = !us;
    const Bitboard occ = p->allPieces;
    // Cheap step tests first; each slider test is one lookup per line.
    if (p->pieces[Pawn][them] & PawnAttacks[sq][us]) return 1;
    if (p->pieces[Knight][them] & KnightAttacks[sq]) return 1;
    const Bitboard diagonal = DiagonalAttacks(occ, sq);
    if (p->pieces[Bishop][them] & diagonal) return 1;
    const Bitboard straight = StraightAttacks(occ, sq);
    if (p->pieces[Rook][them] & straight) return 1;
    if (p->pieces[Queen][them] & (diagonal | straight)) return 1;
    return (p->pieces[King][them] & KingAttacks[sq]) != 0;
}
