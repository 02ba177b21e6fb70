// Console games through real pipes, byte for byte against fixtures (the node
// and speed figures of the search summary vary from run to run and are
// masked), and the key that stops a search on a pseudo-terminal.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <termios.h>
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_glyphs.h"
#include "engine_process.h"

namespace {
const std::string Prompt = ")> ";  // ". (white)> " or "... (black)> "

std::string ReadFixture(const std::string& name);

// With ENGINE_UPDATE_FIXTURES set, a transcript is written as the new
// fixture instead (to be read through before it is committed). The fixtures
// hold the pieces in UTF-8, as a POSIX build prints them.
std::string Fixture(const std::string& name, [[maybe_unused]] const std::string& actual) {
    if (std::getenv("ENGINE_UPDATE_FIXTURES")) {
#ifdef _WIN32
        ADD_FAILURE() << "fixtures are written by a POSIX build";
#else
        std::ofstream(std::string(ENGINE_TEST_DATA) + "/" + name, std::ios::binary) << actual;
        return actual;
#endif
    }
    return ConsoleGlyphs(ReadFixture(name));
}

std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(ENGINE_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// "  Nodes: 62091      | NPS: 3104550 |" becomes "  Nodes: * | NPS: * |".
std::string MaskFigures(std::string text) {
    for (const char* field : {"Nodes: ", "NPS: "}) {
        for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + 1)) {
            const size_t from = at + std::strlen(field);
            const size_t to = text.find('|', from);
            if (to != std::string::npos) text.replace(from, to - from, "* ");
        }
    }
    return text;
}

// Sends each line once the answer to the one before has come, as a person
// types (in UCI mode, where no prompt comes, the position is set up blind).
std::string PlayLines(EngineProcess* engine, const std::vector<std::string>& lines) {
    std::string transcript = ReadUntil(engine, Prompt);
    for (const std::string& line : lines) {
        Send(engine, line + "\n");
        if (line == "uci")
            transcript += ReadUntil(engine, "uciok\n");
        else if (line != ".q" && line.rfind("position ", 0) != 0 && line.rfind("setoption ", 0) != 0)
            transcript += ReadUntil(engine, Prompt, 60000);
    }
    return transcript;
}

class Console : public ::testing::Test {
  protected:
    void TearDown() override { StopEngine(&engine); }
    EngineProcess engine;
};

TEST_F(Console, ShortGameWithTheDotCommands) {
    ASSERT_TRUE(StartEngine(&engine));
    const std::string transcript =
        PlayLines(&engine, {".l7", ".l0", ".lx", ".l2", "e4", ".e", ".u", ".u", "Lc4", ".q"});
    EXPECT_EQ(WaitForExit(&engine), 0);
    const std::string actual = MaskFigures(transcript + engine.received.substr(engine.consumed));
    EXPECT_EQ(actual, Fixture("console-game.txt", actual));
    const std::string log = ReadEngineLog(&engine);
    const std::string ending = ">>.q\n--- normal process shutdown ---";
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending);
    EXPECT_NE(log.find(">>e4\n"), std::string::npos);
}

TEST_F(Console, RulesAndGameEnds) {
    ASSERT_TRUE(StartEngine(&engine));
    const std::string transcript =
        PlayLines(&engine, {".l2",
                            // In check from the rook: a move that ignores it is refused.
                            "uci", "position fen 4r1k1/8/8/8/8/8/3P4/1N2KN2 w - - 0 1", "tavi", "d3",
                            // Two knights can reach d2 once the pawn has gone: unclear.
                            "uci", "position fen 4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "tavi", "Nd2", "Nbd2",
                            // The person mates: the engine's search finds itself mated.
                            "uci", "position fen 6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "tavi", "Ra8#",
                            // The black king can only step between h8 and h7: the third
                            // occurrence of the first position ends the game.
                            "uci", "position fen 7k/5K2/R7/8/8/8/8/8 w - - 0 1", "tavi", "Rb6", "Ra6", "Rb6",
                            "Ra6", ".q"});
    EXPECT_EQ(WaitForExit(&engine), 0);
    const std::string actual = MaskFigures(transcript + engine.received.substr(engine.consumed));
    EXPECT_EQ(actual, Fixture("console-rules.txt", actual));
}

// A Chess960 game in the console: set up in the UCI dialect with the option
// on, then castling typed as O-O, shown on the board, and refused once the
// king has moved.
TEST_F(Console, Chess960CastlingByText) {
    ASSERT_TRUE(StartEngine(&engine));
    const std::string transcript =
        PlayLines(&engine, {".l2", "uci", "setoption name UCI_Chess960 value true",
                            "position fen nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1", "tavi",
                            // King f1 and rook g1 side by side: they swap squares.
                            "O-O", "O-O-O", "e4", ".q"});
    EXPECT_EQ(WaitForExit(&engine), 0);
    const std::string actual = MaskFigures(transcript + engine.received.substr(engine.consumed));
    EXPECT_EQ(actual, Fixture("console-chess960.txt", actual));
}

// A pseudo-terminal exists on POSIX only. On Windows the key test reads the
// console, and no test here gives the engine one: this test is not built
// there, and nothing stands in for it.
#ifndef _WIN32
// The terminal settings of the engine's side of the pseudo-terminal.
tcflag_t LocalModes(const EngineProcess* engine) {
    termios modes;
    if (tcgetattr(engine->input, &modes) != 0) return 0;
    return modes.c_lflag & (ICANON | ECHO);
}

TEST_F(Console, KeyPressStopsAnalysisOnATerminal) {
    ASSERT_TRUE(StartEngine(&engine, /*terminal=*/true));
    ASSERT_NE(ReadUntil(&engine, Prompt), "");
    const tcflag_t before = LocalModes(&engine);
    EXPECT_EQ(before, tcflag_t(ICANON | ECHO));
    Send(&engine, ".h\n");
    ASSERT_NE(ReadUntil(&engine, "SEARCHING WITH DEPTH 02"), "");
    EXPECT_EQ(LocalModes(&engine), tcflag_t(0));  // single keys, no echo, while it searches
    Send(&engine, "x");
    const std::string ending = ReadUntil(&engine, Prompt);
    EXPECT_NE(ending.find("Search ended."), std::string::npos) << ending;
    EXPECT_EQ(LocalModes(&engine), before);
    // The key was consumed: the next line is read whole.
    Send(&engine, ".l3\n");
    EXPECT_NE(ReadUntil(&engine, "New search depth: 3"), "");
    Send(&engine, ".q\n");
    EXPECT_EQ(WaitForExit(&engine), 0);
}
#endif
}  // namespace
