// hash.h - the transposition table: one directly indexed block of 16-byte
// entries, reached only through these calls.
#pragma once

#include <cstdint>

#include "types.h"

enum BoundKind : int { BoundEmpty = 0, BoundUpper = 1, BoundLower = 2, BoundExact = 3 };

// Reallocates the block to megabytes x 2^20 bytes, keeping the bytes of the
// old block that fit (the rest is empty); exits with "Not enough memory!"
// when that fails.
void ResizeHashTable(int megabytes);
// Zeroes the whole block: every later probe misses until new stores are made.
void ClearHash();
// Writes zeros over the whole block (a clear) even when it is known to be zero, so
// that the system maps every page of it now and not at its first store: for
// measurements that should not count the system's page clearing.
void TouchHashPages();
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
// Before and after a search with helpers: while shared, the entries a
// search stores are marked as its own, and the deeper of its entries are kept
// against shallower stores of other positions. Set by the main thread while
// no helper runs.
void ShareHash(bool shared);
// Reads the entry at the key's index; returns 1 and fills result when its
// stored key equals key, 0 otherwise.
int ProbeHash(HashKey key, HashProbe* result);
// Overwrites the entry at the key's index (while shared, unless it holds a
// deeper entry of this search). A value of 0 is not stored, and a mate score
// (magnitude above MateBound) is stored with depth 0. Depths are below 256.
void StoreHash(HashKey key, int bound, int value, Move move, int depth);

// ---------------------------------------------------------------------------
// The index of a key: key % count, without the division. The entry count is
// megabytes << 16, so key % count = ((key >> 16) % megabytes) << 16 plus the
// low 16 bits. A power of two is a mask; any other megabyte count takes an
// exact remainder by multiplication (a 48-bit numerator and a divisor below
// 2^10 leave the 64-bit magic number far more precision than it needs). A
// build without a 128-bit product keeps the division.

struct HashDivisor {
    uint64_t mask;       // count - 1 when count is a power of two, else 0
    uint64_t megabytes;  // count >> 16
    uint64_t magic;      // 2^64 / megabytes, rounded up
};

constexpr HashDivisor MakeHashDivisor(int64_t count) {
    const uint64_t n = uint64_t(count);
    const uint64_t megabytes = n >> 16;
    HashDivisor d{0, megabytes, 0};
    if ((n & (n - 1)) == 0) d.mask = n - 1;
    if (megabytes > 0) d.magic = ~uint64_t(0) / megabytes + 1;
    return d;
}

constexpr uint64_t HashSlot(const HashDivisor& d, HashKey key) {
    if (d.mask) return key & d.mask;
#if defined(__SIZEOF_INT128__)
    const uint64_t fraction = d.magic * (key >> 16);
    const uint64_t block = uint64_t((unsigned __int128)fraction * d.megabytes >> 64);
    return block << 16 | (key & 0xFFFF);
#else
    return ((key >> 16) % d.megabytes) << 16 | (key & 0xFFFF);
#endif
}

namespace HashTableView {
// Read by the inline prefetch only; changed by the calls above.
extern const void* Block;
extern HashDivisor Divisor;
}  // namespace HashTableView

// Starts fetching the entry the key will probe, so that the probe a few
// hundred instructions later finds it in the cache. Forced inline: a prefetch
// has no effect the compiler can see, so a call of its own would be judged
// free of effects and removed before it was ever inlined.
[[gnu::always_inline]] inline void PrefetchHash(HashKey key) {
#if defined(__GNUC__)
    __builtin_prefetch(static_cast<const char*>(HashTableView::Block) +
                       16 * HashSlot(HashTableView::Divisor, key));
#else
    (void)key;
#endif
}
