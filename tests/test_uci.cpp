// The UCI handler inside one process: numbers read from commands, option
// clamping, the position command with its move list, the go arguments, the
// deferral of commands that meet a running search, and whole error lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "options.h"
#include "platform/output.h"
#include "protocol/command.h"
#include "protocol/uci.h"
#include "search/hash.h"
#include "search/search.h"
#include "test_support.h"
#include "types.h"

namespace {

// Drives the UCI handler inside the test process: a command line goes in through HandleUciCommand,
// HandleGo or HandleCommandLine, and the tests compare the printed text and the state it left
// behind. That state is largely global (options, hash table, danger table, search limits, inbox),
// so the fixture resets it around each test. The go tests switch to ModeQuiet and then read the
// limits from MainRun or the root moves from MainThread.
constexpr const char* WhiteStalemated = "7K/5q2/6k1/8/8/8/8/8 w - - 0 1";
// In both positions the cornered king is not in check but has its three neighbouring squares
// covered. With no legal move to search, the limit tests can pass infinite or huge limits and
// still return.
constexpr const char* BlackStalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

TEST(ReadDecimal, ReadsLikeAtoiButSaturatesAndClamps) {
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so "  -7xyz" gives -7 and "abc" gives 0. The bounds apply after that: 1000 within 8
    // to 512 becomes 512. Too long a negative number saturates at -INT64_MAX, one above INT64_MIN,
    // even when the lower bound would allow the latter.
    struct {
        const char* text;
        int64_t low, high, expected;
    } cases[] = {
        {"42", 0, 100, 42},
        {"  -7xyz", -100, 100, -7},
        {"+15", 0, 100, 15},
        {"abc", -5, 5, 0},
        {"", -5, 5, 0},
        {"1000", 8, 512, 512},
        {"-1000", 8, 512, 8},
        {"9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX},
        {"9999999999999999999999", INT64_MIN, INT64_MAX, INT64_MAX},
        {"-9999999999999999999999", INT64_MIN, INT64_MAX, -INT64_MAX},
        {"99999999999", INT32_MIN, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDecimal(c.text, c.low, c.high), c.expected) << c.text;
}

// Holds the position the commands act on and puts the shared engine state back, so that tests can
// run in any order.
class Uci : public ::testing::Test {
  protected:
    Position p;

    void SetUp() override {
        InitTestTables();
        NewGame(&p);
        InterfaceMode = ModeUci;
        Searching = 0;
        KeepRunning = 1;
        // An emptied inbox keeps a line parked by an earlier test from running in this one.
        Inbox = {};
    }
    void TearDown() override {
        // The danger table and the hash table are derived from the options, so both are rebuilt
        // after the reset. Restoring the option values alone would leave later tests with tables
        // made from this test's settings.
        EngineOptions = DefaultEngineOptions();
        BuildKingDangerTable();
        ResizeHashTable(EngineOptions.hash);
        InterfaceMode = ModeConsole;
        Searching = 0;
        KeepRunning = 1;
        Inbox = {};
    }
    // Returns what the handler sent through PrintOut, so an empty result means the command was
    // carried out or ignored without a word.
    std::string Run(const std::string& line) {
        return CaptureOutput([&] { HandleUciCommand(&p, line.c_str()); });
    }
};

// The rows build on each other, because the options are not reset between them. The refused lines
// at the end expect the value an earlier row left: Hash stays 8 from "value 3", and
// KingSafetyCare1 stays 200 from the clamped 99999999999999.
TEST_F(Uci, SpinOptionsAreClampedToTheirRanges) {
    struct {
        const char* line;
        // Points into the global options, so reading it after the command gives the new value.
        const int* option;
        int expected;
    } cases[] = {
        {"setoption name Hash value 64", &EngineOptions.hash, 64},
        {"setoption name Hash value -5", &EngineOptions.hash, 8},
        {"setoption name Hash value 3", &EngineOptions.hash, 8},
        {"setoption name FirstAspirationWindow value 999", &EngineOptions.firstAspirationWindow, 250},
        {"setoption name FirstAspirationWindow value -3", &EngineOptions.firstAspirationWindow, 0},
        {"setoption name SecondAspirationWindow value 40", &EngineOptions.secondAspirationWindow, 40},
        {"setoption name KingSafetyCare1 value 99999999999999", &EngineOptions.kingSafetyCare1, 200},
        {"setoption name KingSafetyCare2 value -1", &EngineOptions.kingSafetyCare2, 0},
        {"setoption name KingSafetyUpperLimit value 5000", &EngineOptions.kingSafetyUpperLimit, 1500},
        {"setoption name KingSafetyUpperLimit value 700", &EngineOptions.kingSafetyUpperLimit, 700},
        // Names and the word value must be exact.
        {"setoption name hash value 16", &EngineOptions.hash, 8},
        {"setoption name Hash  value 16", &EngineOptions.hash, 8},
        {"setoption name KingSafetyCare1 120", &EngineOptions.kingSafetyCare1, 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), "");
        EXPECT_EQ(*c.option, c.expected) << c.line;
    }
    // The table must have followed the option: 8 * 65536 = 524288 entries.
    EXPECT_EQ(HashEntryTotal(), 8 << 16);
}

// Each option is found by its name, wherever the table lists it, and takes
// a value other than its default.
TEST_F(Uci, EveryOptionIsSetByItsName) {
    constexpr int count = int(sizeof EngineOptionTable / sizeof EngineOptionTable[0]);
    for (int i = count - 1; i >= 0; i--) {
        const EngineOption& option = EngineOptionTable[i];
        // An entry without a value member, as a button has, leaves nothing to read back.
        if (!option.value) continue;
        // Picks a value that differs from the default and stays in range: the opposite for a
        // check, else the minimum, or one above it when the default is the minimum. Hash, with
        // default 32 and minimum 8, gets 8.
        const int other = option.type == OptionCheck          ? !option.defaultValue
                          : option.min != option.defaultValue ? option.min
                                                              : option.min + 1;
        const std::string value =
            option.type == OptionCheck ? (other ? "true" : "false") : std::to_string(other);
        EXPECT_EQ(Run(std::string("setoption name ") + option.name + " value " + value), "");
        // The table stores a pointer to a member, which is applied here to the live options.
        EXPECT_EQ(EngineOptions.*option.value, other) << option.name;
    }
    // Setting an option must also reach the state that depends on it: the Chess960 flag is now on
    // and the hash table has the size for 8.
    EXPECT_EQ(Chess960Mode, 1);
    EXPECT_EQ(HashEntryTotal(), 8 << 16);
    // TearDown resets the option values but does not touch Chess960Mode or send the Threads
    // option, so both are put back by command.
    Run("setoption name UCI_Chess960 value false");
    Run("setoption name Threads value 1");
    EXPECT_EQ(Chess960Mode, 0);
}

// Compares the table the three commands left with one built directly from the same values.
TEST_F(Uci, KingSafetyOptionsRebuildTheDangerTable) {
    Run("setoption name KingSafetyCare1 value 120");
    Run("setoption name KingSafetyCare2 value 30");
    Run("setoption name KingSafetyUpperLimit value 1500");
    int expected[101];
    // The entries are saved first, since the rebuild below overwrites the global table.
    for (int i = 0; i <= 100; i++) expected[i] = KingDangerScore[i];
    EngineOptions.kingSafetyCare1 =
        DefaultEngineOptions().kingSafetyCare1;  // a table built from other values differs
    BuildKingDangerTable();
    // Shows that the comparison can fail: were the last entry the same with another
    // KingSafetyCare1, equal tables would prove little.
    EXPECT_NE(KingDangerScore[100], expected[100]);
    EngineOptions.kingSafetyCare1 = 120;
    BuildKingDangerTable();
    for (int i = 0; i <= 100; i++) EXPECT_EQ(KingDangerScore[i], expected[i]);
    // The answer to uci gives the current value as the default, hence 120 and not the built-in
    // one.
    const std::string answer = CaptureOutput([] { AnswerUci(); });
    EXPECT_NE(answer.find("option name KingSafetyCare1 type spin default 120 min 0 max 200\n"),
              std::string::npos);
}

TEST_F(Uci, ClearHashEmptiesTheTable) {
    StoreHash(12345, BoundExact, 9, 0, 1);
    HashProbe entry{};
    // The entry must be found before the command; otherwise its absence afterwards would say
    // nothing about clearing.
    ASSERT_TRUE(ProbeHash(12345, &entry));
    Run("setoption name Clear Hash");
    EXPECT_FALSE(ProbeHash(12345, &entry));
}

TEST_F(Uci, PositionWithMoveLists) {
    // A refused move is reported and skipped, and the rest of the list is still played. After e2e4
    // f7f6 d1h5 the queen checks the king on e8, so a7a6 is refused and g7g6, which blocks the
    // check, is accepted. Lc5 gives two reports, one from the move parser and one from the
    // position command. An unknown side to move is reported too, but the board is set up with
    // White to move.
    struct {
        const char* line;
        const char* fen;  // the position expected afterwards
        // Compared as a whole, so the number in brackets and the final line break count as well.
        const char* printed;
    } cases[] = {
        {"position startpos", StartFen, ""},
        {"position startpos moves", StartFen, ""},
        {"position startpos moves ", StartFen, ""},
        {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         ""},
        {"position startpos moves e2e4  e7e5 ",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", ""},
        {"position startpos moves e2e4 e2e4 e7e5",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "info string error in uci(127): erroneous move in 'position' command\n"},
        {"position startpos moves e2e4 Lc5 e7e5",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "info string error in parse(217): Impossible Move.\n"
         "info string error in uci(127): erroneous move in 'position' command\n"},
        {"position startpos moves e2e4 zz e7e5",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "info string error in uci(127): erroneous move in 'position' command\n"},
        // A move that leaves the mover's king attacked (a check ignored, a
        // king stepping into one, a pinned piece) is refused; the list goes on.
        {"position startpos moves e2e4 f7f6 d1h5 a7a6 g7g6",
         "rnbqkbnr/ppppp2p/5pp1/7Q/4P3/8/PPPP1PPP/RNB1KBNR w KQkq - 0 3",
         "info string error in uci(127): erroneous move in 'position' command\n"},
        {"position fen 4k3/8/8/8/8/8/8/r3K3 w - - 0 1 moves e1d1 e1e2", "4k3/8/8/8/8/8/4K3/r7 b - - 1 1",
         "info string error in uci(127): erroneous move in 'position' command\n"},
        {"position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3 e1d1",
         "4k3/4r3/8/8/8/8/4B3/3K4 b - - 1 1",
         "info string error in uci(127): erroneous move in 'position' command\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1 e8d8", "3k4/8/8/8/8/8/8/5RK1 w - - 2 2", ""},
        {"position fen 4k3/8/8/8/8/8/8/4K2R x K - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
         "info string error in parse(263): 2nd token!\n"},
        {"position foo", StartFen, "info string error in uci(114): erroneous position statement!\n"},
    };
    for (const auto& c : cases) {
        // The last row expects the start position after a bad statement; without a new game the
        // previous row's position could still be on the board.
        NewGame(&p);
        EXPECT_EQ(Run(c.line), c.printed) << c.line;
        static Position expected;
        SetupFen(&expected, c.fen);
        // The length is given because a board byte may be zero, which would otherwise end the
        // string early.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.board), 64),
                  std::string(reinterpret_cast<const char*>(expected.board), 64))
            << c.line;
        // One key comes from playing the moves, the other from reading the FEN, and the two ways
        // must agree.
        EXPECT_EQ(p.hashKey, expected.hashKey) << c.line;
        EXPECT_EQ(p.sideToMove, expected.sideToMove);
        EXPECT_EQ(p.moveNumber, expected.moveNumber) << c.line;
    }
}

TEST_F(Uci, LongMoveListsAndTheEndOfTheGameRecord) {
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string line = "position startpos moves";
    // The four knight moves lead back to the start position, so any multiple of four plies is a
    // legal list.
    for (int i = 0; i < 300; i++) line += std::string(" ") + shuffle[i % 4];
    EXPECT_EQ(Run(line), "");
    // 300 plies are 150 moves by each side, so move 151 is next.
    EXPECT_EQ(p.moveNumber, 151);
    EXPECT_EQ(p.gamePly, 300);
    EXPECT_EQ(p.sideToMove, White);

    line = "position startpos moves";
    // Three plies more than the record holds. As 2048 is a multiple of 4, the first one refused is
    // shuffle[0], the g1f3 named in the message.
    for (int i = 0; i < MaxGamePlies + 3; i++) line += std::string(" ") + shuffle[i % 4];
    const std::string printed = Run(line);
    EXPECT_EQ(p.gamePly, MaxGamePlies);
    EXPECT_EQ(p.moveNumber, MaxGamePlies / 2 + 1);
    EXPECT_NE(printed.find("the game record holds 2048 plies: moves from g1f3 on refused\n"),
              std::string::npos)
        << printed;
    // A search from the end limited to position 0 tests whether the text begins with this prefix.
    EXPECT_EQ(printed.rfind("info string error in uci(", 0), 0u);
    EXPECT_EQ(printed.find('\n'), printed.size() - 1);  // one report, one line
}

// The side to move's own clock, whatever the order; the first clock named
// when its own is missing; a fortieth of it.
TEST_F(Uci, GoClockTimesUseTheOwnClock) {
    // For White to move, 1000 / 40 = 25 whichever clock comes first, and with btime alone 2000 /
    // 40 = 50. Increments and movestogo leave the share unchanged. An oversized clock saturates
    // before the division, and a negative one is kept, so -400 gives -10.
    struct {
        const char* fen;
        const char* arguments;
        int64_t limit;
    } cases[] = {
        {WhiteStalemated, "wtime 1000 btime 2000", 25},
        {BlackStalemated, "wtime 1000 btime 2000", 50},
        {WhiteStalemated, "btime 2000 wtime 1000", 25},
        {BlackStalemated, "btime 2000 wtime 1000 winc 0 binc 0", 50},
        {WhiteStalemated, "btime 2000", 50},
        {BlackStalemated, "wtime 1000 movestogo 5", 25},
        {WhiteStalemated, "wtime 99999999999999999999", INT64_MAX / 40},
        {WhiteStalemated, "wtime -400 btime 20", -10},
    };
    InterfaceMode = ModeQuiet;
    for (const auto& c : cases) {
        SetupFen(&p, c.fen);
        HandleGo(&p, c.arguments);
        EXPECT_TRUE(MainRun.limits.hasTime) << c.arguments;
        EXPECT_FALSE(MainRun.limits.hasDepth || MainRun.limits.hasNodes) << c.arguments;
        EXPECT_EQ(MainRun.limits.time, c.limit) << c.arguments;
    }
}

// Every word wherever it stands; the values of increments and movestogo are
// read past, and so are ponder and the moves of searchmoves.
TEST_F(Uci, GoArgumentsSetTheLimits) {
    // A value no row uses as a real limit, so an unset limit cannot be confused with one that was
    // read as 0.
    constexpr int64_t No = INT64_MIN;  // the limit is not set
    // Clock shares use whole division: wtime 100 gives 100 / 40 = 2. With movetime 100 and wtime
    // 100000 the share is 2500, so the smaller 100 holds. In "depth infinite" the depth reads as 0
    // and the next word still takes effect. A repeated word takes its last value, and words must
    // match whole and in lower case.
    struct {
        const char* arguments;
        bool infinite;
        int64_t depth, nodes, time, mate;
    } cases[] = {
        {"depth 5", false, 5, No, No, No},
        {"nodes 99999999999", false, No, 99999999999, No, No},
        {"movetime 1500", false, No, No, 1500, No},
        {"infinite", true, No, No, No, No},
        {"mate 3", false, No, No, No, 3},
        {"", false, No, No, No, No},
        {"ponder", false, No, No, No, No},
        {"searchmoves e2e4 d2d4", false, No, No, No, No},
        {"searchmoves e2e4 infinite", true, No, No, No, No},
        {"winc 10 wtime 100", false, No, No, 2, No},
        {"movestogo 30 wtime 3000 btime 3000", false, No, No, 75, No},
        {"winc 100 binc 100 wtime 3000 btime 3000", false, No, No, 75, No},
        {"binc 50 btime 3000 wtime 4000", false, No, No, 100, No},
        {"ponder wtime 4000 btime 4000 movestogo 1", false, No, No, 100, No},
        {"depth 3 nodes 500 movetime 900 mate 4 infinite", true, 3, 500, 900, 4},
        {"nodes 500 searchmoves e2e4 d2d4 depth 3", false, 3, 500, No, No},
        // Two times: the one that runs out first.
        {"movetime 100 wtime 100000", false, No, No, 100, No},
        {"wtime 4000 movetime 5000", false, No, No, 100, No},
        // A value missing or not a number reads as 0, as atoi reads it.
        {"depth", false, 0, No, No, No},
        {"depth infinite", true, 0, No, No, No},
        {"nodes x", false, No, 0, No, No},
        {"  depth   7  ", false, 7, No, No, No},
        {"nodes\t40\tdepth 2", false, 2, 40, No, No},
        {"depth 5 depth 6", false, 6, No, No, No},
        {"depth5 xdepth 5 Depth 5", false, No, No, No, No},
    };
    InterfaceMode = ModeQuiet;
    for (const auto& c : cases) {
        SetupFen(&p, WhiteStalemated);
        // Every limit starts switched on with a 7 behind it, so one that the go command fails to
        // clear shows up in the comparison.
        MainRun.limits = {true, true, true, true, true, 7, 7, 7, 7};
        HandleGo(&p, c.arguments);
        // A pondering search runs without a limit; the go line's limits wait
        // for the ponderhit.
        const bool ponder = std::string(c.arguments).find("ponder") != std::string::npos;
        if (ponder) {
            // The active limits must be open without the infinite flag, which belongs to an
            // explicit "go infinite".
            EXPECT_TRUE(SearchUnlimited(&MainRun.limits) && !MainRun.limits.infinite) << c.arguments;
        }
        const SearchLimitSet& limits = ponder ? MainRun.ponderedLimits : MainRun.limits;
        EXPECT_EQ(limits.infinite, c.infinite) << c.arguments;
        // The number behind a cleared flag is not compared; an unset limit is turned into No
        // first.
        EXPECT_EQ(limits.hasDepth ? limits.depth : No, c.depth) << c.arguments;
        EXPECT_EQ(limits.hasNodes ? limits.nodes : No, c.nodes) << c.arguments;
        EXPECT_EQ(limits.hasTime ? limits.time : No, c.time) << c.arguments;
        EXPECT_EQ(limits.hasMate ? limits.mate : No, c.mate) << c.arguments;
    }
}

// searchmoves keeps the listed moves the side may play, each once; unknown
// words and illegal moves are passed over, and with none left every move stays.
TEST_F(Uci, SearchmovesNarrowsTheRootMoves) {
    // Repeated g1f3 is kept once. On the board with the queen on b4 the knight on d2 is pinned to
    // the king on e1, so d2b3 is passed over though it captures a pawn, and e1d1 alone remains. A
    // promotion is listed with its piece letter.
    struct {
        const char* fen;
        const char* arguments;
        std::vector<std::string> kept;  // empty: every move
    } cases[] = {
        {StartFen, "depth 1 searchmoves e2e4 d2d4", {"e2e4", "d2d4"}},
        {StartFen, "searchmoves g1f3 zz e2e4 g1f3 depth 1", {"g1f3", "e2e4"}},
        {StartFen, "depth 1 searchmoves e2e5 e7e5", {}},
        {StartFen, "depth 1 searchmoves", {}},
        {"4k3/8/8/8/1q6/1p6/3N4/4K3 w - - 0 1", "depth 2 searchmoves d2b3 e1d1", {"e1d1"}},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "depth 1 searchmoves a7a8n", {"a7a8n"}},
    };
    InterfaceMode = ModeQuiet;
    for (const auto& c : cases) {
        SetupFen(&p, c.fen);
        const SearchResult found = HandleGo(&p, c.arguments);
        std::vector<std::string> root;
        // The root list is read after the search has returned and turned into text, so it can be
        // compared with the words of the command.
        for (int i = 0; i < MainThread.rootMoveCount; i++) {
            char text[8];
            MoveToUci(MainThread.rootMoves[i], text);
            root.push_back(text);
        }
        char best[8] = "0000";
        if (found.move) MoveToUci(found.move, best);
        if (c.kept.empty()) {
            Move all[MaxMoves];
            // GenerateN continues from the count GenerateAP returned, so its result is the total.
            // The rows that keep every move use the start position.
            EXPECT_EQ(MainThread.rootMoveCount, GenerateN(&p, all, GenerateAP(&p, all, 0))) << c.arguments;
        } else {
            // Sorted copies are compared, so the order of the root moves does not matter.
            std::vector<std::string> sortedRoot = root, sortedKept = c.kept;
            std::sort(sortedRoot.begin(), sortedRoot.end());
            std::sort(sortedKept.begin(), sortedKept.end());
            EXPECT_EQ(sortedRoot, sortedKept) << c.arguments;
            // The move found must come from the list; the "0000" set above for no move would fail
            // here.
            EXPECT_NE(std::find(c.kept.begin(), c.kept.end(), best), c.kept.end()) << c.arguments;
        }
    }
}

// What meets a running search: answered at once, or parked until it ends.
TEST_F(Uci, CommandsDuringASearch) {
    // Matching is strict: "go" is parked with or without arguments, but "gox", "position" alone
    // and "isready " with a trailing blank are dropped. SortSearchLine is called directly here, so
    // no search has to run.
    struct {
        const char* line;
        SearchLineAction action;
    } cases[] = {
        {"isready", LineAsksReady},
        {"setoption name FirstAspirationWindow value 20", LineSetsOption},
        {"stop", LineStops},
        {"ponderhit", LinePonderHits},
        {"quit", LineIsParked},
        {"go depth 3", LineIsParked},
        {"go", LineIsParked},
        {"position startpos moves e2e4", LineIsParked},
        {"ucinewgame", LineIsParked},
        {"uci", LineIsDropped},
        {"gox", LineIsDropped},
        {"position", LineIsDropped},
        {"isready ", LineIsDropped},
        {"ucinewgame now", LineIsDropped},
        {"setoption Hash", LineIsDropped},
        {"", LineIsDropped},
    };
    for (const auto& c : cases) EXPECT_EQ(SortSearchLine(c.line), c.action) << c.line;
    // Between searches quit ends the program.
    Run("quit");
    EXPECT_EQ(KeepRunning, 0);
}

// The command loop runs a parked line once the search that parked it has
// returned, and a line parked by that one in turn.
TEST_F(Uci, ParkedLinesRunAfterTheSearch) {
    std::string printed;
    // The infinite search reads this input itself: isready is answered while it runs, then the
    // position line is parked and ends it. The best move is printed next, and after that the
    // command loop sets up the parked position.
    WithInput("isready\nposition startpos moves e2e4\n",
              [&] { printed = CaptureOutput([&] { HandleCommandLine(&p, "go infinite"); }); });
    // The reports aside, and the move the search found.
    std::string said;
    for (size_t at = 0, end; at < printed.size(); at = end + 1) {
        end = printed.find('\n', at);
        // A last line without a line break is still taken, up to the end of the text.
        if (end == std::string::npos) end = printed.size();
        const std::string line = printed.substr(at, end - at);
        // A best move line is cut to its first 8 characters, the word "bestmove", because the move
        // chosen may vary.
        if (line.rfind("info ", 0) != 0)
            said += line.substr(0, line.rfind("bestmove ", 0) == 0 ? 8 : line.size()) + "\n";
    }
    EXPECT_EQ(said,
              ">>go infinite\n>>isready(interrupted)\nreadyok\n>>position startpos moves e2e4(interrupted)\n"
              "bestmove\n");
    // The count of 1 is the e2e4 of the parked line; run before or during the search, it could not
    // have been left in this order with the output above.
    EXPECT_EQ(p.gamePly, 1) << "the parked position was set up after the search";
    // An empty first character marks the slot as free, so the line will not run a second time.
    EXPECT_EQ(Inbox.parked[0], '\0');
    EXPECT_EQ(KeepRunning, 1);
}

}  // namespace
