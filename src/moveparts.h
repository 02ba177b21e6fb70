// moveparts.h - the three primitives DoMove and UndoMove are built from: put,
// remove and shift a piece, each keeping board, bitboards, keys, material and
// pawn count together.
#pragma once

#include "bitboard.h"
#include "rules.h"
#include "types.h"

// The fields every piece move changes, held apart from the Position while a
// move is made: each board write may alias any field of the record, so kept
// there they would be stored and reloaded around every one of them.
struct PieceEdit {
    HashKey key;
    HashKey pawnKey;
    Bitboard sidePieces[2];
    Bitboard allPieces;
    int32_t material[2];
    int32_t pawnCount[2];
};

inline PieceEdit BeginPieceEdit(const Position* p) {
    return PieceEdit{p->hashKey,
                     p->pawnKey,
                     {p->sidePieces[0], p->sidePieces[1]},
                     p->allPieces,
                     {p->material[0], p->material[1]},
                     {p->pawnCount[0], p->pawnCount[1]}};
}

inline void EndPieceEdit(Position* p, const PieceEdit& e) {
    p->hashKey = e.key;
    p->pawnKey = e.pawnKey;
    p->sidePieces[0] = e.sidePieces[0];
    p->sidePieces[1] = e.sidePieces[1];
    p->allPieces = e.allPieces;
    p->material[0] = e.material[0];
    p->material[1] = e.material[1];
    p->pawnCount[0] = e.pawnCount[0];
    p->pawnCount[1] = e.pawnCount[1];
}

inline void PutPiece(Position* p, PieceEdit& e, int side, int kind, int sq) {
    if (Bitboard* set = KindBitboard(p, kind)) set[side] |= SquareMask[sq];
    e.sidePieces[side] |= SquareMask[sq];
    e.allPieces |= SquareMask[sq];
    e.key ^= ZobristKeys.pieceKey[side][kind & 7][sq];
    if (kind == Pawn) e.pawnKey ^= ZobristKeys.pieceKey[side][Pawn][sq];
    e.material[side] += MaterialValue[kind & 7];
    e.pawnCount[side] += kind == Pawn;
    p->board[sq] = int8_t(side == White ? kind : -kind);
}

// Clears the square from the bitboards, the keys and the material. The board
// entry is cleared too; a capture's square is then overwritten by the capturer.
inline void RemovePiece(Position* p, PieceEdit& e, int side, int kind, int sq) {
    if (Bitboard* set = KindBitboard(p, kind)) set[side] &= ~SquareMask[sq];
    e.sidePieces[side] &= ~SquareMask[sq];
    e.allPieces &= ~SquareMask[sq];
    e.key ^= ZobristKeys.pieceKey[side][kind & 7][sq];
    if (kind == Pawn) e.pawnKey ^= ZobristKeys.pieceKey[side][Pawn][sq];
    e.material[side] -= MaterialValue[kind & 7];
    e.pawnCount[side] -= kind == Pawn;
    p->board[sq] = 0;
}

inline void ShiftPiece(Position* p, PieceEdit& e, int side, int kind, int from, int to) {
    RemovePiece(p, e, side, kind, from);
    PutPiece(p, e, side, kind, to);
}
