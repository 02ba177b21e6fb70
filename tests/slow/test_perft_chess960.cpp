// The published Chess960 perft list at depth 5: label "slow", as the other
// deep counts (over a thousand million leaves in all).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "board/perft.h"
#include "board/rules.h"
#include "test_support.h"
#include "types.h"

namespace {
TEST(PerftChess960, PublishedListAtDepthFive) {
    Chess960Mode = 1;
    std::ifstream file(std::string(ENGINE_TEST_DATA) + "/perft-chess960.epd");
    ASSERT_TRUE(file.good());
    static Position position;
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        std::stringstream fields(line);
        std::string fen, item;
        std::getline(fields, fen, ';');
        unsigned long long expected = 0;
        while (std::getline(fields, item, ';')) std::sscanf(item.c_str(), " D5 %llu", &expected);
        SetupFen(&position, fen);
        EXPECT_EQ(Perft(&position, 5), expected) << fen;
        checked++;
    }
    Chess960Mode = 0;
    EXPECT_GE(checked, 50);
}
}  // namespace
