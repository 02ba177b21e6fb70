// moveparts.h - the three primitives DoMove and UndoMove are built from: put,
// remove and shift a piece, each keeping board, bitboards, keys, material and
// pawn count together.
#pragma once

#include "bitboard.h"
#include "rules.h"
#include "types.h"

inline void PutPiece(Position* p, int side, int kind, int sq) {
    if (Bitboard* set = KindBitboard(p, kind)) set[side] |= SquareMask[sq];
    p->sidePieces[side] |= SquareMask[sq];
    p->allPieces |= SquareMask[sq];
    p->hashKey ^= ZobristKeys.pieceKey[side][kind & 7][sq];
    if (kind == Pawn) p->pawnKey ^= ZobristKeys.pieceKey[side][Pawn][sq];
    p->material[side] += MaterialValue[kind & 7];
    p->pawnCount[side] += kind == Pawn;
    p->board[sq] = int8_t(side == White ? kind : -kind);
}

// Clears the square from the bitboards, the key and the material. The board entry is
// cleared too; a capture's square is then overwritten by the capturer.
inline void RemovePiece(Position* p, int side, int kind, int sq) {
    if (Bitboard* set = KindBitboard(p, kind)) set[side] &= ~SquareMask[sq];
    p->sidePieces[side] &= ~SquareMask[sq];
    p->allPieces &= ~SquareMask[sq];
    p->hashKey ^= ZobristKeys.pieceKey[side][kind & 7][sq];
    if (kind == Pawn) p->pawnKey ^= ZobristKeys.pieceKey[side][Pawn][sq];
    p->material[side] -= MaterialValue[kind & 7];
    p->pawnCount[side] -= kind == Pawn;
    p->board[sq] = 0;
}

inline void ShiftPiece(Position* p, int side, int kind, int from, int to) {
    RemovePiece(p, side, kind, from);
    PutPiece(p, side, kind, to);
}
