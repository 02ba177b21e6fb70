// Input that a game cannot produce, through real pipes: FENs with impossible
// en-passant squares or a king left en prise, a game status left behind by a
// UCI search, commands written together with a search that a node limit
// stops, console analysis on a pipe, and blanks where one would do. Every
// answer is judged by reference_rules, not by the engine library.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "engine_process.h"
#include "reference_rules.h"
#include "uci_session.h"

namespace {

class HostileInput : public UciSession {};

// An en-passant square with no double step behind it must never let a pawn
// capture onto an empty square, nor leave a pawn where none was.
TEST_F(HostileInput, ImpossibleEnPassantSquaresAreIgnored) {
    StartUci();
    const struct {
        const char* fen;
        const char* forbidden;
    } cases[] = {
        {"4k3/1P6/8/8/8/8/8/4K3 w - a8 0 1", "b7a8q"},
        {"8/8/8/6P1/8/6k1/8/1K6 w - h6 0 1", "g5h6"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", ""},
    };
    for (const auto& c : cases) {
        const std::string answer = Answer(std::string("position fen ") + c.fen + "\ngo depth 3\n");
        const std::string best = BestMoveIn(answer);
        EXPECT_NE(best, c.forbidden) << c.fen;
        EXPECT_TRUE(ReferenceMoves(c.fen).count(best)) << c.fen << "\n" << answer;
        EXPECT_EQ(answer.find("score cp 3276"), std::string::npos) << c.fen << ": no mate here\n" << answer;
    }
    // The position after 1.e4 written with White to move and e3: the search
    // below the root makes and takes back moves, and the board must be the
    // FEN's afterwards, so a second search still answers a legal move.
    const std::string fen = cases[2].fen;
    for (int search = 0; search < 2; search++) {
        const std::string answer =
            Answer(search == 0 ? std::string("position fen ") + fen + "\ngo depth 2\n" : "go depth 2\n");
        EXPECT_TRUE(ReferenceMoves(fen).count(BestMoveIn(answer))) << answer;
    }
}

// The king of the side that has just moved in check: no game reaches it, so
// the FEN is refused and the console game goes on from the position before.
TEST_F(HostileInput, FenWithTheSideNotToMoveInCheckIsRefused) {
    ASSERT_TRUE(StartEngine(&engine));
    ASSERT_NE(ReadUntil(&engine, FirstPrompt), "");
    Send(&engine, "uci\nposition fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1\nisready\n");
    const std::string refusal = ReadUntil(&engine, "readyok\n");
    EXPECT_NE(
        refusal.find("info string error in parse(250): FEN refused, the side not to move is in check!\n"),
        std::string::npos)
        << refusal;
    Send(&engine, "tavi\n.l2\ne7e8\n.q\n");
    EXPECT_EQ(WaitForExit(&engine), 0);
    const std::string rest = engine.received.substr(engine.consumed);
    // The start position is still set up: e7e8 is no move there.
    EXPECT_NE(rest.find("Impossible Move."), std::string::npos) << rest;
    for (const char* fault : {"king capture", "unknown figure", "checkmated"})
        EXPECT_EQ(rest.find(fault), std::string::npos) << fault << "\n" << rest;
}

// A mate found by a UCI search is no result of the console game that follows.
TEST_F(HostileInput, StatusOfAUciSearchDoesNotEndAConsoleGame) {
    StartUci();
    const std::string answer = Answer("position fen r5k1/8/8/8/8/8/5PPP/7K b - - 0 1\ngo depth 2\n");
    EXPECT_EQ(BestMoveIn(answer), "a8a1");
    Send(&engine, "tavi\n.l2\nKf8\n.q\n");
    EXPECT_EQ(WaitForExit(&engine), 0);
    const std::string rest = engine.received.substr(engine.consumed);
    EXPECT_EQ(rest.find("checkmated"), std::string::npos) << rest;
    EXPECT_NE(rest.find("My move: "), std::string::npos) << rest;
}

// A search that a node limit has stopped still enters nodes while it unwinds;
// commands written right behind it must wait until it is gone.
TEST_F(HostileInput, CommandsBehindANodeLimitedSearchWaitForIt) {
    StartUci();
    Answer("position fen 4k3/8/8/8/8/8/8/4K2R w - - 0 1\ngo nodes 936\n");
    Send(&engine,
         "setoption name Clear Hash\nposition startpos\n"
         "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n");
    const std::string first = Answer("go nodes 9065\nposition startpos moves e2e4\ngo depth 1\n");
    const std::string second = ReadAnswer();
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    EXPECT_TRUE(ReferenceMoves(start, "e2e4").count(BestMoveIn(second))) << first << second;
    EXPECT_EQ((first + second).find("unknown figure"), std::string::npos) << first << second;
}

// No key can be pressed on a pipe: a waiting line, or the end of the input,
// ends the console analysis, and the line is then read as the next command.
TEST_F(HostileInput, ConsoleAnalysisOnAPipeEndsWithTheNextLine) {
    ASSERT_TRUE(StartEngine(&engine));
    ASSERT_NE(ReadUntil(&engine, FirstPrompt), "");
    Send(&engine, ".h\n.q\n");
    EXPECT_EQ(WaitForExit(&engine, SearchTimeout), 0);
    EXPECT_NE(engine.received.find("Search ended."), std::string::npos);
    StopEngine(&engine);

    engine = EngineProcess();
    ASSERT_TRUE(StartEngine(&engine));
    ASSERT_NE(ReadUntil(&engine, FirstPrompt), "");
    Send(&engine, ".h\n");
    ASSERT_NE(ReadUntil(&engine, "SEARCHING WITH DEPTH 01", SearchTimeout), "");
    EXPECT_EQ(WaitForExit(&engine, SearchTimeout), 0);  // closes the input
}

// A run of blanks before "moves" separates as one blank does.
TEST_F(HostileInput, BlanksBeforeTheMoveListReadAsOne) {
    StartUci();
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    for (const std::string& command : {std::string("position startpos   moves e2e4"),
                                       std::string("position fen ") + start + "    moves e2e4"}) {
        const std::string answer = Answer(command + "\ngo depth 1\n");
        EXPECT_TRUE(ReferenceMoves(start, "e2e4").count(BestMoveIn(answer))) << command << "\n" << answer;
    }
}
}  // namespace
