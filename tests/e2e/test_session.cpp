// The command loop and the log as seen from outside: byte-exact transcripts
// of short sessions through real pipes.
#include <gtest/gtest.h>

#include <string>

#include "console_glyphs.h"
#include "engine_process.h"

namespace {
// Kept apart from FirstPrompt because it is expected once only, at the start of the process: the
// return to the console by "tavi" must print FirstPrompt without it.
const std::string Banner = "Marolith Chess Engine(QV)\nTAVI Interface initialized.\n\n";

// Black's men stand in brackets, White's bare. This text and the prompt are compared byte for
// byte, so a blank more or less fails the tests.
const std::string StartBoard = ConsoleGlyphs(
    "\n"
    "+---+---+---+---+---+---+---+---+\n"
    "|(╥)|(X)|(▲)|(♦)|(☺)|(▲)|(X)|(╥)| 8\n"
    "+---+---+---+---+---+---+---+---+\n"
    "|(°)|(°)|(°)|(°)|(°)|(°)|(°)|(°)| 7\n"
    "+---+---+---+---+---+---+---+---+\n"
    "|   |   |   |   |   |   |   |   | 6\n"
    "+---+---+---+---+---+---+---+---+\n"
    "|   |   |   |   |   |   |   |   | 5\n"
    "+---+---+---+---+---+---+---+---+\n"
    "|   |   |   |   |   |   |   |   | 4\n"
    "+---+---+---+---+---+---+---+---+\n"
    "|   |   |   |   |   |   |   |   | 3\n"
    "+---+---+---+---+---+---+---+---+\n"
    "| ° | ° | ° | ° | ° | ° | ° | ° | 2\n"
    "+---+---+---+---+---+---+---+---+\n"
    "| ╥ | X | ▲ | ♦ | ☺ | ▲ | X | ╥ | 1\n"
    "+---+---+---+---+---+---+---+---+\n"
    "  a   b   c   d   e   f   g   h  \n"
    "\n");

// Must stay below StartBoard: globals of one source file are initialised in the order they are
// defined, and this one copies StartBoard's text.
const std::string FirstPrompt = StartBoard + "\n" + "\n1. (white)> ";

// The leading newline belongs to the answer to "uci", since ReadUntil also returns what came
// before its marker. A new option, or a changed default, range or order, has to be entered here
// too.
const std::string UciIdentity =
    "\n"
    "id name Marolith QV\n"
    "id author Arvid Lomkes\n"
    "option name Hash type spin default 32 min 8 max 512\n"
    "option name FirstAspirationWindow type spin default 15 min 0 max 250\n"
    "option name SecondAspirationWindow type spin default 50 min 0 max 250\n"
    "option name KingSafetyCare1 type spin default 90 min 0 max 200\n"
    "option name KingSafetyCare2 type spin default 20 min 0 max 200\n"
    "option name KingSafetyUpperLimit type spin default 200 min 0 max 1500\n"
    "option name Clear Hash type button\n"
    "option name Threads type spin default 1 min 1 max 64\n"
    "option name MultiPV type spin default 1 min 1 max 64\n"
    "option name Ponder type check default false\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1750 min 800 max 1750\n"
    "option name UCI_Chess960 type check default false\n"
    "uciok\n";

class Session : public ::testing::Test {
  protected:
    // A failed ASSERT here makes gtest skip the test body but still run TearDown, so StopEngine is
    // also called for an engine that did not start.
    void SetUp() override { ASSERT_TRUE(StartEngine(&engine)); }
    void TearDown() override { StopEngine(&engine); }
    EngineProcess engine;
};

TEST_F(Session, UciHandshakeTavAndQuitAreLoggedExactly) {
    EXPECT_EQ(ReadUntil(&engine, "(white)> "), Banner + FirstPrompt);
    Send(&engine, "uci\n");
    EXPECT_EQ(ReadUntil(&engine, "uciok\n"), UciIdentity);
    Send(&engine, "uci\n");  // again in UCI mode: the identity again
    EXPECT_EQ(ReadUntil(&engine, "uciok\n"), UciIdentity);
    Send(&engine, "tavi\n");
    EXPECT_EQ(ReadUntil(&engine, "(white)> "), FirstPrompt);
    Send(&engine, ".q\n");
    EXPECT_EQ(WaitForExit(&engine), 0);
    // What is received but not yet consumed is output no ReadUntil has asked for: ".q" must print
    // nothing.
    EXPECT_EQ(engine.received.substr(engine.consumed), "");
    // The log holds both directions in order, input lines marked with ">>" and output as it was
    // sent. It is compared after the exit, as the shutdown line comes last, and without a newline.
    EXPECT_EQ(ReadEngineLog(&engine), Banner + FirstPrompt + ">>uci\n" + UciIdentity + ">>uci\n" +
                                          UciIdentity + ">>tavi\n" + FirstPrompt + ">>.q\n" +
                                          "--- normal process shutdown ---");
}

TEST_F(Session, CommandsWrittenTogetherAreEachHandledInOrder) {
    ReadUntil(&engine, "(white)> ");
    // One write, several lines, one of them ended by CR LF as some GUIs send.
    Send(&engine, "uci\r\nisready\nisready\nquit\n");
    EXPECT_EQ(ReadUntil(&engine, "uciok\n"), UciIdentity);
    // With both answers in the marker, the equality also shows that nothing was printed before or
    // between them.
    EXPECT_EQ(ReadUntil(&engine, "readyok\nreadyok\n"), "readyok\nreadyok\n");
    EXPECT_EQ(WaitForExit(&engine), 0);
    const std::string log = ReadEngineLog(&engine);
    // Searched for, not compared whole, because the banner and board come first in the log.
    // ">>uci\n" also shows that the CR was dropped before the line was logged.
    EXPECT_NE(log.find(">>uci\n" + UciIdentity +
                       ">>isready\nreadyok\n>>isready\nreadyok\n>>quit\n"
                       "--- normal process shutdown ---"),
              std::string::npos)
        << log;
}

TEST_F(Session, EndOfInputShutsDownLikeQuit) {
    ReadUntil(&engine, "(white)> ");
    Send(&engine, "uci\n");
    ReadUntil(&engine, "uciok\n");
    EXPECT_EQ(WaitForExit(&engine), 0);  // closes the engine's input
    const std::string log = ReadEngineLog(&engine);
    const std::string ending = "uciok\n--- normal process shutdown ---";
    // A log shorter than the ending would make the unsigned difference below wrap round and substr
    // throw; this stops the test with a plain failure instead.
    ASSERT_GE(log.size(), ending.size());
    // "uciok" directly before the shutdown line means that the end of input leaves no ">>" entry,
    // as a typed "quit" would.
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending);
}

TEST_F(Session, NearSwitchWordsAreNotSwitches) {
    ReadUntil(&engine, "(white)> ");
    // Read as move texts in console mode: nothing printed but the next prompt.
    Send(&engine, "uci \nUCI\n\n");
    // One prompt for each of the three lines: a trailing blank, capitals, and an empty line. The
    // prompt still reads "1. (white)", so none of them counted as a move.
    EXPECT_EQ(ReadUntil(&engine, "(white)> "), FirstPrompt);
    EXPECT_EQ(ReadUntil(&engine, "(white)> "), FirstPrompt);
    EXPECT_EQ(ReadUntil(&engine, "(white)> "), FirstPrompt);
    Send(&engine, "uci\n\nquit\n");  // an empty line in UCI mode does nothing
    EXPECT_EQ(ReadUntil(&engine, "uciok\n"), UciIdentity);
    EXPECT_EQ(WaitForExit(&engine), 0);
    EXPECT_EQ(engine.received.substr(engine.consumed), "");
}

TEST_F(Session, OverlongLineIsDroppedWholeWithAReport) {
    ReadUntil(&engine, "(white)> ");
    Send(&engine, "uci\n");
    ReadUntil(&engine, "uciok\n");
    // Longer than the line capacity and ending in a word that would be a
    // command on its own if the line were split.
    std::string junk(20000, 'x');
    // 20000 + 8 = 20008 characters, above the 16384 named in the report. The short "isready"
    // behind it shows that reading resumes at the next line.
    Send(&engine, junk + " isready\nisready\n");
    const std::string reply = ReadUntil(&engine, "readyok\n");
    EXPECT_EQ(reply, "info string error in main(0): input line longer than 16384 bytes ignored!\nreadyok\n");
    Send(&engine, "quit\n");
    EXPECT_EQ(WaitForExit(&engine), 0);
    // The read above stops at the first "readyok", so a second one, from the tail of the long line
    // taken as a command, would show up only here.
    EXPECT_EQ(engine.received.substr(engine.consumed), "");
}
}  // namespace
