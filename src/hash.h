// hash.h - the transposition table: one directly indexed block of 16-byte
// entries, reached only through these calls.
#pragma once

#include <cstdint>

#include "types.h"

enum BoundKind : int { BoundEmpty = 0, BoundUpper = 1, BoundLower = 2, BoundExact = 3 };

// Reallocates the block to megabytes x 2^20 bytes, keeping what fits; exits
// with "Not enough memory!" when that fails.
void ResizeHashTable(int megabytes);
// Zeroes the whole block: every later probe misses until new stores are made.
void ClearHash();
// The number of entries the block holds now.
int64_t HashEntryTotal();
// Gives the block back (at shutdown).
void FreeHashTable();

struct HashProbe {
    Move move;
    int bound;  // BoundKind
    int value;
    int depth;
};
// Reads the entry at the key's index; returns 1 and fills result when its
// stored key equals key, 0 otherwise.
int ProbeHash(HashKey key, HashProbe* result);
// Overwrites the entry at the key's index. A value of 0 is not stored, and a
// mate score (magnitude above MateBound) is stored with depth 0.
void StoreHash(HashKey key, int bound, int value, Move move, int depth);
