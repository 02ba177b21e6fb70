// hash.cpp - probe, store and clear of the transposition table: one directly
// indexed block of 16-byte entries, always replaced, shared by every search
// thread without a lock.
#include <cstdlib>
#include <cstring>

#include "options.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "search/hash.h"
#include "types.h"

// Scores beyond this magnitude are mates; their depth is not kept, because a
// mate score found at one ply means something else at another.
constexpr int MagnitudeLimit = 32767;  // what the 15-bit field can hold
constexpr uint64_t MoveFieldMask = (uint64_t(1) << 30) - 1;

namespace {
// The key word holds the key xor the data word. Threads read and write the
// two words without a lock, each access atomic on its own: a probe that meets
// one thread's key beside another's data sees a key that matches neither, and
// misses, so no node ever trusts a torn entry.
struct HashEntry {
    uint64_t keyXorData;
    uint64_t data;  // move 0-29, bound 30-31, sign 32, magnitude 33-47, depth 48-55, search 56-63
};
static_assert(sizeof(HashEntry) == 16, "table entries are packed into 16 bytes");

uint64_t LoadWord(const uint64_t* word) { return __atomic_load_n(word, __ATOMIC_RELAXED); }
void StoreWord(uint64_t* word, uint64_t value) { __atomic_store_n(word, value, __ATOMIC_RELAXED); }

HashEntry* HashEntries = nullptr;
int64_t HashEntryCount = 0;
// False while every entry is still zero (fresh from the system or just
// cleared): clearing then has nothing to do and a resize nothing to keep.
// While helpers search, entries carry the number of the search that stored
// them; a search of one thread stores 0 there and always replaces.
bool SharedSearch = false;
uint64_t SearchNumber = 0;

// Set by every thread that stores; read before it is written, so that the
// threads do not all keep writing one cache line.
bool HashWritten = false;

void MarkWritten() {
    if (!__atomic_load_n(&HashWritten, __ATOMIC_RELAXED))
        __atomic_store_n(&HashWritten, true, __ATOMIC_RELAXED);
}
}  // namespace

const void* HashTableView::Block = nullptr;
HashDivisor HashTableView::Divisor = {};

static HashEntry* EntryFor(HashKey key) { return &HashEntries[HashSlot(HashTableView::Divisor, key)]; }

void ResizeHashTable(int megabytes) {
    // Out-of-range sizes never reach the allocation: the option is clamped to
    // its announced range, so the byte count always fits 32 bits.
    const EngineOption* hash = FindEngineOption("Hash");
    if (megabytes < hash->min) megabytes = hash->min;
    if (megabytes > hash->max) megabytes = hash->max;
    const size_t bytes = size_t(megabytes) << 20;
    const size_t oldBytes = size_t(HashEntryCount) * sizeof(HashEntry);
    // Fresh memory is zero, so only what the old block held is copied: the
    // bytes that fit stay where they were, as a reallocation keeps them.
    void* block = PlatformAllocateTable(bytes);
    if (!block) {
        ReportError("init", 337, "Not enough memory!");
        std::exit(1);
    }
    if (HashWritten) std::memcpy(block, HashEntries, bytes < oldBytes ? bytes : oldBytes);
    PlatformFreeTable(HashEntries, oldBytes);
    HashEntries = static_cast<HashEntry*>(block);
    HashEntryCount = int64_t(bytes / sizeof(HashEntry));
    HashTableView::Block = block;
    HashTableView::Divisor = MakeHashDivisor(HashEntryCount);
}

int64_t HashEntryTotal() { return HashEntryCount; }

void FreeHashTable() {
    PlatformFreeTable(HashEntries, size_t(HashEntryCount) * sizeof(HashEntry));
    HashEntries = nullptr;
    HashEntryCount = 0;
    HashWritten = false;
    HashTableView::Block = nullptr;
    HashTableView::Divisor = {};
}

int ProbeHash(HashKey key, HashProbe* result) {
    // Table location and size are read afresh: a setoption run from inside the
    // search may have moved or cleared the block.
    const HashEntry* entry = EntryFor(key);
    const uint64_t data = LoadWord(&entry->data);
    if ((LoadWord(&entry->keyXorData) ^ data) != key) return 0;
    const int magnitude = int((data >> 33) & 0x7FFF);
    result->move = Move(data & MoveFieldMask);
    result->bound = int((data >> 30) & 3);
    result->value = (data >> 32) & 1 ? -magnitude : magnitude;
    result->depth = int((data >> 48) & 0xFF);
    return 1;
}

void StoreHash(HashKey key, int bound, int value, Move move, int depth) {
    // A draw depends on the path that led to it, so a 0 is never kept.
    if (value == 0) return;
    const uint64_t sign = value < 0;
    int magnitude = value < 0 ? -value : value;
    if (magnitude > MateBound) depth = 0;
    if (magnitude > MagnitudeLimit) {
        ReportError("hash", 13, "Hash value overflow!");
        magnitude = MagnitudeLimit;  // the entry is still written, saturated
    }
    HashEntry* entry = EntryFor(key);
    MarkWritten();
    if (SharedSearch) {
        // Several threads store several times as much: an entry of this
        // search gives way only to one as deep, or to its own position.
        const uint64_t old = LoadWord(&entry->data);
        if ((old >> 56) == SearchNumber && int((old >> 48) & 0xFF) > depth &&
            (LoadWord(&entry->keyXorData) ^ old) != key)
            return;
    }
    const uint64_t data = (uint64_t(move) & MoveFieldMask) | uint64_t(bound & 3) << 30 | sign << 32 |
                          uint64_t(magnitude) << 33 | uint64_t(depth & 0xFF) << 48 | SearchNumber << 56;
    StoreWord(&entry->keyXorData, key ^ data);
    StoreWord(&entry->data, data);
}

void ShareHash(bool shared) {
    SharedSearch = shared;
    // 1 to 255: entries of earlier searches, and those stored alone (0), are
    // always replaced.
    if (shared) SearchNumber = SearchNumber % 255 + 1;
}

void TouchHashPages() {
    std::memset(HashEntries, 0, size_t(HashEntryCount) * sizeof(HashEntry));
    HashWritten = false;
}

void ClearHash() {
    if (!HashWritten) return;
    std::memset(HashEntries, 0, size_t(HashEntryCount) * sizeof(HashEntry));
    HashWritten = false;
}
