// moveparts.h - the three primitives DoMove and UndoMove are built from: put,
// remove and shift a piece, each keeping board, bitboards, keys, material and
// pawn count together.
#pragma once

#include "board/bitboard.h"
#include "board/rules.h"
#include "types.h"

// The scalars every piece move changes, held apart from the Position while a
// move is made: each board write may alias any field of the record, so kept
// there they would be stored and reloaded around every one of them. (The
// per-side fields stay in the record: indexed by a side, they would live on
// the stack anyway, and their write-back as vectors stalls on the stores.)
struct PieceEdit {
    HashKey key;
    HashKey pawnKey;
    Bitboard allPieces;
};

inline PieceEdit BeginPieceEdit(const Position* p) { return PieceEdit{p->hashKey, p->pawnKey, p->allPieces}; }

inline void EndPieceEdit(Position* p, const PieceEdit& e) {
    p->hashKey = e.key;
    p->pawnKey = e.pawnKey;
    p->allPieces = e.allPieces;
}

inline void PutPiece(Position* p, PieceEdit& e, int side, int kind, int sq) {
    p->pieces[kind & 7][side] |= SquareMask[sq];
    p->sidePieces[side] |= SquareMask[sq];
    e.allPieces |= SquareMask[sq];
    e.key ^= ZobristKeys.pieceKey[side][kind & 7][sq];
    if (kind == Pawn) e.pawnKey ^= ZobristKeys.pieceKey[side][Pawn][sq];
    p->material[side] += MaterialValue[kind & 7];
    p->pawnCount[side] += kind == Pawn;
    p->board[sq] = int8_t(side == White ? kind : -kind);
}

// Clears the square from the bitboards, the keys and the material. The board
// entry is cleared too; a capture's square is then overwritten by the capturer.
inline void RemovePiece(Position* p, PieceEdit& e, int side, int kind, int sq) {
    p->pieces[kind & 7][side] &= ~SquareMask[sq];
    p->sidePieces[side] &= ~SquareMask[sq];
    e.allPieces &= ~SquareMask[sq];
    e.key ^= ZobristKeys.pieceKey[side][kind & 7][sq];
    if (kind == Pawn) e.pawnKey ^= ZobristKeys.pieceKey[side][Pawn][sq];
    p->material[side] -= MaterialValue[kind & 7];
    p->pawnCount[side] -= kind == Pawn;
    p->board[sq] = 0;
}

// RemovePiece at from and PutPiece at to in one pass: the material and the
// pawn count, taken off and put back, stay as they are.
inline void ShiftPiece(Position* p, PieceEdit& e, int side, int kind, int from, int to) {
    const Bitboard fromMask = SquareMask[from], toMask = SquareMask[to];
    p->pieces[kind & 7][side] = (p->pieces[kind & 7][side] & ~fromMask) | toMask;
    p->sidePieces[side] = (p->sidePieces[side] & ~fromMask) | toMask;
    e.allPieces = (e.allPieces & ~fromMask) | toMask;
    const HashKey change =
        ZobristKeys.pieceKey[side][kind & 7][from] ^ ZobristKeys.pieceKey[side][kind & 7][to];
    e.key ^= change;
    if (kind == Pawn) e.pawnKey ^= change;
    p->board[from] = 0;
    p->board[to] = int8_t(side == White ? kind : -kind);
}

// The castling rook's home and the square beside the king it moves to, by
// the king's target square; false for a target no castling reaches.
inline bool CastlingRookSquares(const Position* p, int side, int kingTarget, int* corner, int* inside) {
    const int wing = File(kingTarget) == 6 ? WingShort : File(kingTarget) == 2 ? WingLong : -1;
    if (wing < 0) return false;
    *corner = p->castling.rookHome[side][wing];
    *inside = CastlingRookTarget(side, wing);
    return true;
}

// A change of a side's castling flags in the key (nothing when they are unchanged).
inline HashKey CastlingKeyChange(const Position* p, int side, uint8_t before, uint8_t after) {
    return before == after ? 0 : p->castling.keys[side][before] ^ p->castling.keys[side][after];
}
