// UCI play through real pipes: searches started, interrupted, parked and
// ended by commands, every limit of go, the answer at mate and stalemate,
// hostile input, and the log. Every bestmove is checked against the legal
// moves of its position by the reference rules, never by the engine itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "engine_process.h"
#include "uci_session.h"

namespace {

class UciPlay : public UciSession {
  protected:
    void SetUp() override { StartUci(); }

    void ExpectLegalAnswer(const std::string& answer, const std::set<std::string>& legal) {
        const std::string move = BestMoveIn(answer);
        EXPECT_EQ(legal.count(move), 1u) << "bestmove '" << move << "' in:\n" << answer;
    }

    void Quit() {
        Send(&engine, "quit\n");
        EXPECT_EQ(WaitForExit(&engine), 0);
    }
};

TEST_F(UciPlay, EveryLimitOfGoAnswersALegalMove) {
    const std::string afterE4 = "e2e4";
    struct {
        const char* position;
        const char* go;
        std::string fen, moves;
    } cases[] = {
        {"position startpos\n", "go depth 4\n", StartFen, ""},
        {"position startpos moves e2e4\n", "go depth 3\n", StartFen, afterE4},
        {"position startpos\n", "go nodes 20000\n", StartFen, ""},
        {"position startpos\n", "go movetime 300\n", StartFen, ""},
        {"position startpos\n", "go wtime 4000 btime 100000\n", StartFen, ""},
        {"position startpos moves e2e4\n", "go wtime 100000 btime 4000\n", StartFen, afterE4},
        {"position startpos moves e2e4\n", "go btime 4000 wtime 100000 winc 0 binc 0\n", StartFen, afterE4},
    };
    for (const auto& c : cases) {
        const std::string answer = Answer(std::string(c.position) + c.go);
        ExpectLegalAnswer(answer, ReferenceMoves(c.fen, c.moves));
    }
    // The depth limit shows in the last report.
    const std::string answer = Answer("position startpos\ngo depth 5\n");
    EXPECT_EQ(Count(answer, "info depth 5 "), 1) << answer;
    EXPECT_EQ(Count(answer, "info depth 6 "), 0);
    Quit();
}

TEST_F(UciPlay, IsreadyDuringAnInfiniteSearchAndStop) {
    Send(&engine, "position startpos\ngo infinite\n");
    ASSERT_NE(ReadUntil(&engine, "info depth 3 ", SearchTimeout), "");
    Send(&engine, "isready\n");
    const std::string beforeReady = ReadUntil(&engine, "readyok\n", SearchTimeout);
    ASSERT_NE(beforeReady, "");
    EXPECT_EQ(beforeReady.find("bestmove"), std::string::npos);
    // The search goes on after the answer.
    EXPECT_EQ(ReadFor(&engine, 300).find("bestmove"), std::string::npos);
    const auto sent = std::chrono::steady_clock::now();
    const std::string answer = Answer("stop\n");
    const auto delay =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    std::printf("stop to bestmove: %lld ms\n", (long long)delay.count());
    ExpectLegalAnswer(answer, ReferenceMoves(StartFen));
    // Nothing more: stop answers with one bestmove only.
    EXPECT_EQ(ReadFor(&engine, 200).find("bestmove"), std::string::npos);
    Quit();
    const std::string log = ReadEngineLog(&engine);
    EXPECT_NE(log.find(">>isready(interrupted)\nreadyok\n"), std::string::npos) << log;
    EXPECT_NE(log.find(">>stop(interrupted)\n"), std::string::npos);
    EXPECT_NE(log.find(">>go infinite\n"), std::string::npos);
}

// Lines written together: the later ones wait in the engine's own buffer, not
// in the pipe, and are still seen by the search.
TEST_F(UciPlay, CommandsInOneWriteReachTheRunningSearch) {
    Send(&engine, "position startpos\ngo infinite\nisready\n");
    const std::string text = ReadUntil(&engine, "readyok\n", SearchTimeout);
    ASSERT_NE(text, "");
    EXPECT_EQ(text.find("bestmove"), std::string::npos);
    ExpectLegalAnswer(Answer("stop\n"), ReferenceMoves(StartFen));
    Quit();
}

TEST_F(UciPlay, GoAndPositionDuringASearchAreParkedThenRun) {
    Send(&engine, "position startpos\ngo infinite\n");
    ASSERT_NE(ReadUntil(&engine, "info depth 2 ", SearchTimeout), "");
    // A new position ends the search, which answers for the old position.
    ExpectLegalAnswer(Answer("position startpos moves e2e4 e7e5\n"), ReferenceMoves(StartFen));
    // Then a go for the new position runs; a second go during it ends it
    // and runs after it.
    Send(&engine, "go infinite\n");
    ASSERT_NE(ReadUntil(&engine, "info depth 2 ", SearchTimeout), "");
    const std::set<std::string> legal = ReferenceMoves(StartFen, "e2e4 e7e5");
    ExpectLegalAnswer(Answer("go depth 3\n"), legal);
    std::string second = ReadUntil(&engine, "bestmove ", SearchTimeout);
    second += ReadUntil(&engine, "\n");
    EXPECT_EQ(Count(second, "info depth 3 "), 1) << second;
    ExpectLegalAnswer(second, legal);
    Quit();
}

TEST_F(UciPlay, QuitDuringASearchAnswersThenEnds) {
    Send(&engine, "position startpos\ngo infinite\n");
    ASSERT_NE(ReadUntil(&engine, "info depth 2 ", SearchTimeout), "");
    ExpectLegalAnswer(Answer("quit\n"), ReferenceMoves(StartFen));
    EXPECT_EQ(WaitForExit(&engine, SearchTimeout), 0);
    const std::string log = ReadEngineLog(&engine);
    const std::string ending = ">>quit(interrupted)\n";
    EXPECT_NE(log.find(ending), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 31), "--- normal process shutdown ---");
}

TEST_F(UciPlay, ClosedInputDuringASearchEndsTheProgram) {
    Send(&engine, "position startpos\ngo infinite\n");
    ASSERT_NE(ReadUntil(&engine, "info depth 2 ", SearchTimeout), "");
    EXPECT_EQ(WaitForExit(&engine, SearchTimeout), 0);  // closes the input
    ExpectLegalAnswer(engine.received, ReferenceMoves(StartFen));
}

TEST_F(UciPlay, RootsWithoutALegalMoveAnswer0000) {
    for (const char* fen : {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        const std::string answer = Answer(std::string("position fen ") + fen + "\ngo depth 3\n");
        EXPECT_EQ(BestMoveIn(answer), "0000") << answer;
    }
    // The first pseudo-legal move (a pinned knight's capture) is not the
    // answer when no iteration completes.
    const std::string pinned = "4k3/8/8/8/1q6/1p6/3N4/4K3 w - - 0 1";
    EXPECT_EQ(BestMoveIn(Answer("position fen " + pinned + "\ngo depth 0\n")), "e1d1");
    ExpectLegalAnswer(Answer("go nodes 1\n"), ReferenceMoves(pinned));
    Quit();
}

TEST_F(UciPlay, LongMoveList) {
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8", "b1c3", "b8c6", "c3b1", "c6b8"};
    std::string moves;
    for (int i = 0; i < 300; i++) moves += std::string(i ? " " : "") + shuffle[i % 8];
    Send(&engine, "position startpos moves " + moves + "\nisready\n");
    EXPECT_EQ(ReadUntil(&engine, "readyok\n"), "readyok\n");  // no report before it
    ExpectLegalAnswer(Answer("go depth 3\n"), ReferenceMoves(StartFen, moves));
    Quit();
}

// Hostile lines leave the engine answering: "readyok" at once, then a legal
// move of the last position set up.
TEST_F(UciPlay, HostileLinesLeaveTheEngineWorking) {
    const std::string hostile[] = {
        "garbage",
        std::string("\x01\x02\xff\xfe\x7f binary", 13),
        std::string("posi\0tion startpos", 18),
        std::string(30000, 'y'),
        "position",
        "position fen",
        "position fen ",
        "position fen 8/8/8 w",
        "position fen 9/9/9/9/9/9/9/9/9/9/9 w - - 0 1",
        "position fen kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w - - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 99999999999 -99999999999",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq zz",
        "position startpos moves e2e5 O-O-O e1e1 xx e7e5 a1a8 g1f3",
        "position startpos moves",
        "position startpos moves ",
        "setoption name Hash value 99999999999",
        "setoption name Hash value -5",
        "setoption name KingSafetyCare1 value -99999999999",
        "setoption name KingSafetyCare2 value 99999999999",
        "setoption name KingSafetyUpperLimit value 99999999999",
        "setoption name FirstAspirationWindow value -1",
        "setoption name SecondAspirationWindow value 99999",
        "setoption name",
        "setoption name Clear Hash",
        "godepth 3",
        "GO depth 3",
        "stop",
        "",
    };
    for (const std::string& line : hostile) Send(&engine, line + "\n");
    Send(&engine, "isready\n");
    const std::string replies = ReadUntil(&engine, "readyok\n", SearchTimeout);
    ASSERT_NE(replies, "");
    // Every report stands on a line of its own.
    std::istringstream lines(replies);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.rfind("info string error in ", 0) == 0 || line == "readyok") << line;
    // A move list with refused words: e2e5, zz and h7h6 (a black pawn, with
    // White to move) are refused, the others made.
    ExpectLegalAnswer(Answer("position startpos moves e2e5 e2e4 zz e7e5 h7h6\ngo depth 3\n"),
                      ReferenceMoves(StartFen, "e2e4 e7e5"));
    ExpectLegalAnswer(Answer("go movetime -5\n"), ReferenceMoves(StartFen, "e2e4 e7e5"));
    Send(&engine, "go depth 99999999999\n");
    ASSERT_NE(ReadUntil(&engine, "info depth 2 ", SearchTimeout), "");
    ExpectLegalAnswer(Answer("stop\n"), ReferenceMoves(StartFen, "e2e4 e7e5"));
    Quit();
}

}  // namespace
