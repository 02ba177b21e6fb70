// eval.h - the static evaluation, its tables, the king-danger table and the
// printers of the evaluation report.
#pragma once

#include <cstddef>

#include "types.h"

extern int KingDangerScore[101];
void BuildKingDangerTable();

// Piece-square tables [side][square]; the black halves are data, the white
// halves are mirrored at start-up.
extern int8_t KingTable[2][64];
extern int8_t PawnTable[2][64];
extern int8_t KnightTable[2][64];
extern int8_t BishopTable[2][64];
extern int8_t RookTable[2][64];
extern int8_t QueenTable[2][64];
extern int8_t OutpostTable[2][64];

extern Bitboard MinorHomeSquares[2];
extern Bitboard BishopCageQueenside[2];
extern Bitboard BishopCageKingside[2];
extern Bitboard FianchettoQueenside[2];
extern Bitboard FianchettoKingside[2];
extern Bitboard SeventhRankEdgeA;
extern Bitboard SeventhRankEdgeH;

// Mirrors the white halves, builds the square sets and, from the options as
// they stand, the king-danger table.
void InitEvalTables();

// The pawn tables, one per search thread (the main thread's, index 0, always
// exists). Reset empties them all (at start-up and for a new game); a
// helper's is made (null when memory is short) and freed with the helper.
struct PawnCache;
void ResetPawnTables();
PawnCache* AttachPawnTable(int threadIndex);
void DetachPawnTable(int threadIndex);

// Static score in centipawns, seen from the side that made the last move.
// explain nonzero prints the report of every term; it never changes the value.
// Writes position->phase. Evaluate looks the pawns up in the main thread's
// pawn table, EvaluateIn in the one given.
int Evaluate(Position* position, int explain);
int EvaluateIn(Position* position, PawnCache* pawnCache);

// Report printers. Colour codes: Black (0), White (1), ColourBoth (2) for a
// balance. Score lines take centipawns and print pawns from White's view (a
// term of Black's is negated); danger lines print king-danger points as they
// are. square < 0 prints no square.
constexpr int ColourBoth = 2;
void ExplainHeader(const char* title);
void ExplainScore(const char* label, int square, int colour, int value);
void ExplainDanger(const char* label, int kingside, int colour, int value);
