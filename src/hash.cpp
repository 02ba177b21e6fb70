// hash.cpp - probe, store and clear of the transposition table: one directly
// indexed block of 16-byte entries, always replaced.
#include <cstring>

#include "output.h"
#include "search.h"

// Scores beyond this magnitude are mates; their depth is not kept, because a
// mate score found at one ply means something else at another.
constexpr int MateScoreBound = 30000;
constexpr int MagnitudeLimit = 32767;  // what the 15-bit field can hold
constexpr uint64_t MoveFieldMask = (uint64_t(1) << 30) - 1;

static HashEntry* EntryFor(HashKey key) { return &HashEntries[key % uint64_t(HashEntryCount)]; }

int ProbeHash(HashKey key, HashProbe* result) {
    // Table location and size are read afresh: a setoption run from inside the
    // search may have moved or cleared the block.
    const HashEntry* entry = EntryFor(key);
    if (entry->key != key) return 0;
    const uint64_t data = entry->data;
    const int magnitude = int((data >> 33) & 0x7FFF);
    result->move = Move(data & MoveFieldMask);
    result->bound = int((data >> 30) & 3);
    result->value = (data >> 32) & 1 ? -magnitude : magnitude;
    result->depth = int(data >> 48);
    return 1;
}

void StoreHash(HashKey key, int bound, int value, Move move, int depth) {
    // A draw depends on the path that led to it, so a 0 is never kept.
    if (value == 0) return;
    const uint64_t sign = value < 0;
    int magnitude = value < 0 ? -value : value;
    if (magnitude > MateScoreBound) depth = 0;
    if (magnitude > MagnitudeLimit) {
        ReportError("hash", 13, "Hash value overflow!");
        magnitude = MagnitudeLimit;  // the entry is still written, saturated
    }
    HashEntry* entry = EntryFor(key);
    entry->key = key;
    entry->data = (uint64_t(move) & MoveFieldMask) | uint64_t(bound & 3) << 30 | sign << 32 |
                  uint64_t(magnitude) << 33 | uint64_t(depth & 0xFFFF) << 48;
}

void ClearHash() { std::memset(HashEntries, 0, size_t(HashEntryCount) * sizeof(HashEntry)); }
