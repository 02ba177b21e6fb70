// The transposition table: the packing of an entry, the store rules (no
// zeros, mate depths, overflow), always-replace, resize and clear.
#include <gtest/gtest.h>

#include "options.h"
#include "platform/output.h"
#include "search/hash.h"
#include "test_support.h"
#include "types.h"

namespace {

class HashTable : public ::testing::Test {
  protected:
    void SetUp() override {
        InitTestTables();
        ClearHash();
    }
};

constexpr HashKey SomeKey = 0x9E3779B97F4A7C15ULL;

TEST_F(HashTable, KeepsEveryField) {
    // The widest values each field holds come back whole. No search goes
    // deeper than the depth cap (200) and its pawn extensions: 255 is ample.
    const Move promotion = MakeMove(Pawn, B7, A8, SpecialPromotion, Queen - 2, Rook);
    StoreHash(SomeKey, BoundLower, 30000, promotion, 255);
    HashProbe widest{};
    ASSERT_TRUE(ProbeHash(SomeKey, &widest));
    EXPECT_EQ(widest.move, promotion);
    EXPECT_EQ(widest.bound, BoundLower);
    EXPECT_EQ(widest.value, 30000);
    EXPECT_EQ(widest.depth, 255);
    const Move e2e4 = MakeMove(Pawn, E2, E4, SpecialDoublePush);
    StoreHash(SomeKey, BoundExact, -250, e2e4, 6);
    HashProbe probe{};
    ASSERT_TRUE(ProbeHash(SomeKey, &probe));
    EXPECT_EQ(probe.move, e2e4);
    EXPECT_EQ(probe.bound, BoundExact);
    EXPECT_EQ(probe.value, -250);
    EXPECT_EQ(probe.depth, 6);
}

TEST_F(HashTable, StoreRulesForValuesAndDepths) {
    struct {
        int value;
        int depth;
        int storedValue;
        int storedDepth;
    } cases[] = {
        {-1, 4, -1, 4},         {1, 4, 1, 4},         {30000, 5, 30000, 5},       {30001, 5, 30001, 0},
        {-32765, 5, -32765, 0}, {32767, 9, 32767, 0}, {-30000, 200, -30000, 200},
    };
    for (const auto& c : cases) {
        StoreHash(SomeKey, BoundLower, c.value, 0, c.depth);
        HashProbe probe{};
        ASSERT_TRUE(ProbeHash(SomeKey, &probe));
        EXPECT_EQ(probe.value, c.storedValue);
        EXPECT_EQ(probe.depth, c.storedDepth) << "value " << c.value;
        EXPECT_EQ(probe.bound, BoundLower);
    }
}

TEST_F(HashTable, ZeroIsNeverStored) {
    StoreHash(SomeKey, BoundUpper, 77, 0, 3);
    StoreHash(SomeKey, BoundExact, 0, MakeMove(Knight, G1, F3), 9);
    HashProbe probe{};
    ASSERT_TRUE(ProbeHash(SomeKey, &probe));
    EXPECT_EQ(probe.value, 77);
    EXPECT_EQ(probe.bound, BoundUpper);
    EXPECT_EQ(probe.depth, 3);
    // On an empty slot a zero leaves it empty.
    EXPECT_FALSE(ProbeHash(SomeKey + 1, &probe));
    StoreHash(SomeKey + 1, BoundExact, 0, 0, 1);
    EXPECT_FALSE(ProbeHash(SomeKey + 1, &probe));
}

TEST_F(HashTable, OverflowIsReportedAndTheEntryStillWritten) {
    InterfaceMode = ModeConsole;
    const std::string printed = CaptureOutput([] { StoreHash(SomeKey, BoundExact, -40000, 0, 2); });
    EXPECT_EQ(printed, "Error in hash(13): Hash value overflow!");
    HashProbe probe{};
    ASSERT_TRUE(ProbeHash(SomeKey, &probe));
    EXPECT_EQ(probe.value, -32767);
    EXPECT_EQ(probe.depth, 0);
}

TEST_F(HashTable, SharedIndexIsOverwrittenAndTheOtherKeyMisses) {
    const HashKey other = SomeKey + uint64_t(HashEntryTotal());  // same index
    StoreHash(SomeKey, BoundExact, 10, 0, 1);
    StoreHash(other, BoundUpper, 20, 0, 7);
    HashProbe probe{};
    EXPECT_FALSE(ProbeHash(SomeKey, &probe));
    ASSERT_TRUE(ProbeHash(other, &probe));
    EXPECT_EQ(probe.value, 20);
    EXPECT_EQ(probe.depth, 7);
}

TEST_F(HashTable, ResizeAndClear) {
    ResizeHashTable(64);
    EXPECT_EQ(HashEntryTotal(), 4194304);
    // Entries all over the block, the last one included, are gone after a clear.
    const int64_t total = HashEntryTotal();
    HashProbe probe{};
    for (int64_t i = 0; i < total; i += 4099)
        StoreHash(SomeKey - uint64_t(SomeKey % uint64_t(total)) + uint64_t(i), BoundExact, 5, 0, 1);
    StoreHash(uint64_t(total) - 1, BoundExact, 5, 0, 1);
    EXPECT_TRUE(ProbeHash(uint64_t(total) - 1, &probe));
    ClearHash();
    for (int64_t i = 0; i < total; i += 4099)
        EXPECT_FALSE(ProbeHash(SomeKey - uint64_t(SomeKey % uint64_t(total)) + uint64_t(i), &probe));
    EXPECT_FALSE(ProbeHash(uint64_t(total) - 1, &probe));
    ResizeHashTable(EngineOptions.hash);
    EXPECT_EQ(HashEntryTotal(), int64_t(EngineOptions.hash) << 16);
}

}  // namespace

// The index must be the remainder for every key and every size the option
// allows: a different slot would change which entries collide, and with it
// every node count.
TEST(HashIndex, EqualsTheRemainderForEverySize) {
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    for (int megabytes = 8; megabytes <= 512; megabytes++) {
        const int64_t count = int64_t(megabytes) << 16;
        const HashDivisor divisor = MakeHashDivisor(count);
        const uint64_t n = uint64_t(count);
        // The edges of the key range and of each block, then random keys.
        const uint64_t edges[] = {0,
                                  1,
                                  n - 1,
                                  n,
                                  n + 1,
                                  ~uint64_t(0),
                                  ~uint64_t(0) - n,
                                  (~uint64_t(0) / n) * n,
                                  (~uint64_t(0) / n) * n - 1,
                                  uint64_t(1) << 63,
                                  (uint64_t(1) << 48) - 1};
        for (uint64_t key : edges)
            ASSERT_EQ(HashSlot(divisor, key), key % n) << megabytes << " MB, key " << key;
        for (int i = 0; i < 20000; i++) {
            const uint64_t key = next();
            ASSERT_EQ(HashSlot(divisor, key), key % n) << megabytes << " MB, key " << key;
        }
    }
}

// A resize keeps the bytes that fit where they were: an entry stays visible
// when its key finds the same slot under the new count.
TEST_F(HashTable, ResizeKeepsTheEntriesThatFit) {
    ResizeHashTable(8);
    const uint64_t small = uint64_t(HashEntryTotal());
    const HashKey kept = 12345;         // slot 12345 under both sizes
    const HashKey moved = small + 777;  // slot 777 under 8 MB, another under 12 MB
    StoreHash(kept, BoundExact, 11, 0, 3);
    StoreHash(moved, BoundExact, 22, 0, 4);
    ResizeHashTable(12);
    HashProbe probe{};
    ASSERT_TRUE(ProbeHash(kept, &probe));
    EXPECT_EQ(probe.value, 11);
    EXPECT_FALSE(ProbeHash(moved, &probe));
    // Shrinking keeps the front of the block and nothing behind it.
    const HashKey front = 99, back = (uint64_t(10) << 16) + 5;
    StoreHash(front, BoundExact, 33, 0, 1);
    StoreHash(back, BoundExact, 44, 0, 1);
    ResizeHashTable(8);
    EXPECT_TRUE(ProbeHash(front, &probe));
    EXPECT_FALSE(ProbeHash(back, &probe));
    EXPECT_FALSE(ProbeHash(back % small, &probe));  // the slot behind the end was not folded in
    ResizeHashTable(EngineOptions.hash);
}

TEST_F(HashTable, TouchingThePagesEmptiesTheTableAsAClear) {
    StoreHash(SomeKey, BoundExact, 9, 0, 1);
    TouchHashPages();
    HashProbe probe{};
    EXPECT_FALSE(ProbeHash(SomeKey, &probe));
    StoreHash(SomeKey, BoundExact, 9, 0, 1);
    ClearHash();  // the store after the touch is cleared too
    EXPECT_FALSE(ProbeHash(SomeKey, &probe));
}

// While helpers search, a deeper entry of the same search stays against a
// shallower store of another position; its own position, and every store of
// a later search, replace it. Alone, the table always replaces.
TEST_F(HashTable, SharedSearchesKeepTheDeeperEntry) {
    const HashKey other = SomeKey ^ (HashKey(1) << 63);  // the same slot
    const Move e2e4 = MakeMove(Pawn, E2, E4, SpecialDoublePush);
    HashProbe probe{};
    ShareHash(true);
    StoreHash(SomeKey, BoundExact, 40, e2e4, 9);
    StoreHash(other, BoundLower, 70, 0, 3);
    EXPECT_TRUE(ProbeHash(SomeKey, &probe));
    EXPECT_FALSE(ProbeHash(other, &probe));
    StoreHash(other, BoundLower, 70, 0, 9);
    EXPECT_TRUE(ProbeHash(other, &probe)) << "as deep replaces";
    StoreHash(other, BoundUpper, -5, 0, 1);
    ASSERT_TRUE(ProbeHash(other, &probe)) << "its own position replaces";
    EXPECT_EQ(probe.depth, 1);
    ShareHash(false);
    ShareHash(true);
    StoreHash(SomeKey, BoundExact, 40, e2e4, 0);
    EXPECT_TRUE(ProbeHash(SomeKey, &probe)) << "a new search replaces the last one's entries";
    ShareHash(false);
    StoreHash(other, BoundExact, 12, 0, 0);
    EXPECT_TRUE(ProbeHash(other, &probe)) << "alone, always replaced";
    EXPECT_EQ(probe.value, 12);
}
