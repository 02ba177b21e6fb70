// eval_work.h - the working record of one evaluation and the term families
// that fill it; shared by the evaluation's own units only.
#pragma once

#include <initializer_list>

#include "types.h"

enum Wing : int { Queenside = 0, Kingside = 1 };

// What the file scan finds: the pawns alone decide it. Per-side arrays are
// indexed Black 0, White 1.
// Small fields: a pawn table entry is a fraction of a cache line more.
struct PawnScan {
    int8_t pawnsOnFile[2][8];
    int16_t multiPawn[2];        // doubled-pawn penalty (at most 8 pawns of 10 each)
    int8_t openLines[2];         // [wing]: wing files without any pawn
    int8_t halfOpenLines[2][2];  // [side][wing]: no own pawn, some enemy pawn
    int8_t advancedPawns[2][2];  // [side][wing]
    int8_t refugeBroken[2][2];   // [side][wing]: an outer file lacks its home pawn
};

// Everything one call of Evaluate computes besides the material, zeroed at
// the start of every call. The file scan is read where it lies, in the pawn
// table or, for the report, in Evaluate's own copy.
struct EvalWork {
    const PawnScan* pawnFiles;
    int32_t score[2];        // positional score of each side, from its own view
    int32_t danger[2][2];    // [side][wing]: king-danger points
    uint8_t passedFiles[2];  // bit f: the side has a passed pawn on file f
};

// The file scan runs before king safety; the other families after it.
void ScanPawnFiles(const Position* position, PawnScan* scan);
void EvaluateKingSafety(const Position* position, EvalWork* work, int side, int explain);
void EvaluatePawns(const Position* position, EvalWork* work, int side, int explain);

// The same scan and pawn terms without a report, the pawn-only part of them
// looked up in the pawn table given by the position's pawn key: the sum is
// the same, only the order of the additions differs.
struct PawnEntry;
struct PawnCache;
const PawnEntry* ScanPawnFilesCached(const Position* position, PawnCache* table, EvalWork* work);
// The main thread's table, which always exists.
extern PawnCache MainPawnCache;
void EvaluatePawnsCached(const Position* position, const PawnEntry* entry, EvalWork* work, int side);
void EvaluateKnights(const Position* position, EvalWork* work, int side, int explain);
void EvaluateBishops(const Position* position, EvalWork* work, int side, int explain);
void EvaluateRooks(const Position* position, EvalWork* work, int side, int explain);
void EvaluateQueens(const Position* position, EvalWork* work, int side, int explain);

// The tables of eval_tables.cpp: the white halves mirrored, the square sets,
// the king-danger table (InitEvalTables, after emptying the pawn tables).
void BuildEvalTables();
