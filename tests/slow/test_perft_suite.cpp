// The collected perft suite, every position at depth 3 (and a sample
// deeper). Label "slow" with the deep counts: the release build runs it in
// seconds, but under the sanitizers, with the position self-check after every
// move, it takes minutes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "board/perft.h"
#include "test_support.h"
#include "types.h"

namespace {
// Every position of the collected suite at depth 3 (and a sample deeper).
TEST(PerftSuite, CollectedPositionsAtDepthThree) {
    std::ifstream file(std::string(ENGINE_TEST_DATA) + "/perft-marcel.epd");
    ASSERT_TRUE(file.good());
    static Position position;
    std::string line;
    int checked = 0, index = 0;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        std::stringstream fields(line);
        std::string fen, item;
        std::getline(fields, fen, ';');
        uint64_t expected[7] = {};
        while (std::getline(fields, item, ';')) {
            int depth;
            unsigned long long count;
            if (std::sscanf(item.c_str(), " D%d %llu", &depth, &count) == 2 && depth >= 1 && depth <= 6)
                expected[depth] = count;
        }
        SetupFen(&position, fen);
        ASSERT_EQ(Perft(&position, 3), expected[3]) << fen;
        if (index++ % 50 == 0) {
            ASSERT_EQ(Perft(&position, 4), expected[4]) << fen;
        }
        checked++;
    }
    EXPECT_GT(checked, 6000);
}
}  // namespace
