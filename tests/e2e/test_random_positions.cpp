// Random positions through real pipes, judged by reference_rules and not by
// the engine library: every bestmove and every principal variation must be
// legal in the position set up, and a position whose side not to move is in
// check must be refused, leaving the position before it (here the start
// position) in place. The castling and en-passant fields are often
// impossible; the engine may say so in info lines, but must play on.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "engine_process.h"
#include "reference_rules.h"

namespace {

constexpr int SearchTimeout = 60000;  // generous: the machine is shared
constexpr int Positions = 300;
constexpr int MaxFailures = 10;  // enough to see the pattern, short enough to read

TEST(RandomPositions, EveryAnswerIsLegalAndImpossibleSetUpsAreRefused) {
    EngineProcess engine;
    ASSERT_TRUE(StartEngine(&engine));
    // The console board and prompt come first, before any "uci".
    ASSERT_NE(ReadUntil(&engine, "\n1. (white)> "), "");
    Send(&engine, "uci\n");
    ASSERT_NE(ReadUntil(&engine, "uciok\n"), "");

    int failures = 0;
    for (int i = 0; i < Positions && failures < MaxFailures; i++) {
        // One in five has the side that just moved in check.
        const bool refused = i % 5 == 4;
        const std::string fen = RefRandomFen(uint32_t(1000 + i), refused);
        const std::string judged = refused ? StartFen : fen;
        RefPosition p;
        ASSERT_TRUE(RefSetFen(&p, judged)) << judged;
        const std::vector<std::string> legal = RefLegalMoves(p);

        Send(&engine, "position startpos\nposition fen " + fen + "\ngo depth 3\n");
        std::string answer = ReadUntil(&engine, "bestmove ", SearchTimeout);
        if (answer.empty()) {
            ADD_FAILURE() << "no bestmove for " << fen << "\n" << engine.received.substr(engine.consumed);
            break;
        }
        answer += ReadUntil(&engine, "\n", SearchTimeout);

        // Whatever is wrong with one answer makes one failure.
        std::string wrong;
        bool reported = false;
        std::string best;
        for (const std::string& line : Lines(answer)) {
            reported = reported || line.rfind("info string error in parse(", 0) == 0;
            if (line.rfind("bestmove ", 0) == 0) best = line.substr(9, line.find(' ', 9) - 9);
            if (line.rfind("info ", 0) != 0 || line.find(" pv ") == std::string::npos) continue;
            const std::vector<std::string> pv = PvOf(line);
            if (RefLegalPrefix(judged, pv) != int(pv.size())) wrong += "illegal pv: " + line + "\n";
        }
        if (refused && !reported) wrong += "no error report\n";
        if (legal.empty() ? best != "0000" : std::find(legal.begin(), legal.end(), best) == legal.end())
            wrong += "illegal bestmove " + best + "\n";
        if (!wrong.empty()) {
            ADD_FAILURE() << (refused ? "refused FEN " : "FEN ") << fen << "\n"
                          << wrong << "answer:\n"
                          << answer;
            failures++;
        }

        Send(&engine, "isready\n");
        if (ReadUntil(&engine, "readyok\n", SearchTimeout).empty()) {
            ADD_FAILURE() << "no readyok after " << fen;
            break;
        }
    }
    Send(&engine, "quit\n");
    EXPECT_EQ(WaitForExit(&engine), 0);
    StopEngine(&engine);
}

}  // namespace
