// The transposition table: the packing of an entry, the store rules (no
// zeros, mate depths, overflow), always-replace, resize and clear.
#include <gtest/gtest.h>

#include "engine.h"
#include "eval.h"
#include "output.h"
#include "search.h"
#include "test_support.h"

namespace {

class HashTable : public ::testing::Test {
protected:
    void SetUp() override {
        InitTestTables();
        ClearHash();
    }
    static const HashEntry& EntryAt(HashKey key) { return HashEntries[key % uint64_t(HashEntryCount)]; }
};

constexpr HashKey SomeKey = 0x9E3779B97F4A7C15ULL;

TEST_F(HashTable, PacksEveryFieldIntoTheSecondWord) {
    const Move e2e4 = MakeMove(Pawn, E2, E4, SpecialDoublePush);
    StoreHash(SomeKey, BoundExact, -250, e2e4, 6);
    const uint64_t expected = uint64_t(e2e4) + 3 * (uint64_t(1) << 30) + (uint64_t(1) << 32) +
                              250 * (uint64_t(1) << 33) + 6 * (uint64_t(1) << 48);
    EXPECT_EQ(EntryAt(SomeKey).key, SomeKey);
    EXPECT_EQ(EntryAt(SomeKey).data, expected);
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
        {-1, 4, -1, 4},          {1, 4, 1, 4},
        {30000, 5, 30000, 5},    {30001, 5, 30001, 0},
        {-32765, 5, -32765, 0},  {32767, 9, 32767, 0},
        {-30000, 200, -30000, 200},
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
    const HashKey other = SomeKey + uint64_t(HashEntryCount);  // same index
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
    EXPECT_EQ(HashEntryCount, 4194304);
    StoreHash(SomeKey, BoundExact, 5, 0, 1);
    HashProbe probe{};
    EXPECT_TRUE(ProbeHash(SomeKey, &probe));
    ClearHash();
    EXPECT_FALSE(ProbeHash(SomeKey, &probe));
    for (int i = 0; i < HashEntryCount; i += 4099) EXPECT_EQ(HashEntries[i].data | HashEntries[i].key, 0u);
    ResizeHashTable(EngineOptions.hash);
    EXPECT_EQ(HashEntryCount, EngineOptions.hash << 16);
}

}  // namespace
