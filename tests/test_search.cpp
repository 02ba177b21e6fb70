// The search on small positions where each rule shows: node entry (draws,
// table answers), cut-offs and stores, king captures, the extension, the
// quiescence stand-pat, mates and stalemates at the root, the limits, the
// move that "bestmove" names, and the reports.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "answers.h"
#include "board/notation.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "options.h"
#include "platform/output.h"
#include "protocol/command.h"
#include "protocol/tavi.h"
#include "protocol/uci.h"
#include "search/hash.h"
#include "search/search.h"
#include "test_support.h"
#include "types.h"

namespace {

constexpr int Full = MateValue;
constexpr const char* RookEnding = "8/8/8/4k3/8/8/8/R3K3 w - - 0 1";
constexpr const char* MateInOneWhite = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
constexpr const char* MateInOneBlack = "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1";
// A queen and king against the king: mate in two moves (1.Qd4+ Kg8 2.Qg7#).
constexpr const char* MateInTwoWhite = "7k/8/6K1/8/8/8/8/6Q1 w - - 0 1";
// White's only move is Kb1, and then ...Rh1 mates.
constexpr const char* MatedInOneWhite = "7r/8/8/8/8/1k6/8/K7 w - - 0 1";
constexpr const char* Checkmated = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
constexpr const char* Stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// White is in check from the knight and has not a single pseudo-legal move.
constexpr const char* CheckedAndStuck = "7k/8/8/8/p7/Pn6/RP6/KP6 w - - 0 1";
// The first generated move (the pinned knight's capture) is illegal.
constexpr const char* PinnedFirst = "4k3/8/8/8/1q6/1p6/3N4/4K3 w - - 0 1";

// Whether the whole line fits the pattern, in which '#' stands for digits,
// '~' for digits with an optional minus, '%' for one digit, '*' for a run of
// non-blanks, '&' for any text, '@' for a move in UCI text and '$' for moves
// each followed by a blank; every other character stands for itself.
bool Fits(const char* line, const char* pattern) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto moveLength = [](const char* at) -> int {
        if (!(at[0] >= 'a' && at[0] <= 'h' && at[1] >= '1' && at[1] <= '8' && at[2] >= 'a' && at[2] <= 'h' &&
              at[3] >= '1' && at[3] <= '8'))
            return 0;
        return at[4] && std::string("nbrq").find(at[4]) != std::string::npos ? 5 : 4;
    };
    if (!*pattern) return !*line;
    switch (*pattern) {
        case '~':
            if (*line == '-') line++;
            [[fallthrough]];
        case '#':
            if (!isDigit(*line)) return false;
            while (isDigit(*line)) line++;
            return Fits(line, pattern + 1);
        case '%': return isDigit(*line) && Fits(line + 1, pattern + 1);
        case '*':
            if (!*line || *line == ' ') return false;
            for (line++;; line++) {
                if (Fits(line, pattern + 1)) return true;
                if (!*line || *line == ' ') return false;
            }
        case '&':
            for (;; line++) {
                if (Fits(line, pattern + 1)) return true;
                if (!*line) return false;
            }
        case '@': {
            const int n = moveLength(line);
            return n && Fits(line + n, pattern + 1);
        }
        case '$': {
            int count = 0;
            for (int n; (n = moveLength(line)) && line[n] == ' '; count++) line += n + 1;
            return count > 0 && Fits(line, pattern + 1);
        }
        default: return *line == *pattern && Fits(line + 1, pattern + 1);
    }
}

int CountFitting(const std::string& text, const char* pattern) {
    std::istringstream lines(text);
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += Fits(line.c_str(), pattern);
    return n;
}

TEST(Fits, MatchesItsWildcards) {
    EXPECT_TRUE(Fits("info depth 12 score cp -30 pv e2e4 e7e8q ", "info depth # score cp ~ pv $"));
    EXPECT_FALSE(Fits("info depth 12 score cp -30 pv e2e4 e7e8q", "info depth # score cp ~ pv $"));
    EXPECT_FALSE(Fits("info depth x", "info depth #"));
    EXPECT_TRUE(Fits("->  1...Ke5-d4  2.Ra1-b1 -> +5.00", "->  1...*  2.* -> +#.%%"));
    EXPECT_FALSE(Fits("->  1...Ke5-d4 -> +5.0", "->  1...* -> +#.%%"));
    EXPECT_TRUE(Fits("->  1...Ke5-d4  2.Ra1-d1  2...Kd4-c3 -> +5.23", "->  1...*  2.*& -> +#.%%"));
    EXPECT_FALSE(Fits("->  1...Ke5-d4  2.Ra1-d1  2...Kd4-c3 -> 5.23", "->  1...*  2.*& -> +#.%%"));
}

std::string UciText(Move move) {
    char text[8];
    MoveToUci(move, text);
    return text;
}

class Search : public ::testing::Test {
  protected:
    Position p;
    SearchResult found = {};  // what the last Go found

    void SetUp() override {
        InitTestTables();
        ClearHash();
        InterfaceMode = ModeQuiet;
        Searching = 0;
        MainRun.limits = {};
        MainRun.pollCounter = 0;
        MainRun.reporter = nullptr;  // a node entered alone reports nothing
    }
    void TearDown() override {
        InterfaceMode = ModeConsole;
        Searching = 0;
        EngineOptions = DefaultEngineOptions();
    }

    // Runs go in the given mode; with UCI output the searches here stay
    // below one poll interval, so no input is ever read.
    std::string Go(const char* arguments, int mode = ModeUci) {
        InterfaceMode = mode;
        MainRun.pollCounter = 0;
        std::string text = CaptureOutput([&] { found = HandleGo(&p, arguments); });
        if (mode != ModeQuiet) {
            EXPECT_LT(MainThread.nodes, PollInterval) << "the search would have polled input";
        }
        InterfaceMode = ModeQuiet;
        return text;
    }

    // Enters the set-up position as a node: as if its opponent had just
    // moved there (the side still the mover's, as AlphaBeta expects).
    int Node(int alpha, int beta, int depth) {
        SearchThread* t = BindMainThread(&p);
        Searching = 1;
        t->nodes = 0;
        FlipSide(&p);
        const int score = depth < 0 ? Quiescence(t, alpha, beta) : AlphaBeta(t, alpha, beta, depth);
        FlipSide(&p);
        return score;
    }

    HashKey NodeKey() const { return p.hashKey; }

    int Probe(HashKey key, HashProbe* entry) const { return ProbeHash(key, entry); }

    // The key a child is stored under, seen from this node.
    HashKey ChildKey(Move move) {
        MoveBackup backup;
        DoMove(&p, move, &backup);
        const HashKey key = p.hashKey ^ ZobristKeys.sideKey;
        UndoMove(&p, &backup);
        return key;
    }

    int RootScoreOf(Move move) const {
        for (int i = 0; i < MainThread.rootMoveCount; i++)
            if (MainThread.rootMoves[i] == move) return MainThread.rootScores[i];
        ADD_FAILURE() << "not a root move";
        return 0;
    }
};

// ---------------------------------------------------------------------------
// Node entry

// Each draw rule answers 0 before the table is probed, although the table
// holds an exact answer for the node; one fewer repetition, one fewer move
// on the fifty-move counter or one more piece leaves the table to answer.
TEST_F(Search, DrawsScoreZeroBeforeTheTableIsAsked) {
    struct {
        const char* fen;
        const char* moves;  // game moves, then the node's own move
        bool drawn;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/QN2K3 w - - 0 1", "b1c3 e8d8 c3b1 d8e8 b1c3 e8d8 c3b1 d8e8", true},
        {"4k3/8/8/8/8/8/8/QN2K3 w - - 0 1", "b1c3 e8d8 c3b1 d8e8", false},
        {"4k3/8/8/8/8/8/8/QN2K3 w - - 99 80", "b1c3", true},
        {"4k3/8/8/8/8/8/8/QN2K3 w - - 98 80", "b1c3", false},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "b1c3", true},
        {"4kn2/8/8/8/8/8/8/1B2K3 w - - 0 1", "b1c2", true},
        {"4k3/8/8/8/8/8/8/NN2K3 w - - 0 1", "b1c3", false},
        {"4k3/8/8/8/8/8/4P3/1N2K3 w - - 0 1", "b1c3", false},
    };
    for (const auto& c : cases) {
        for (int quiescence = 0; quiescence < 2; quiescence++) {
            SetupFen(&p, c.fen);
            ClearHash();
            std::string words = c.moves;
            Move last = 0;
            for (size_t at = 0; at < words.size();) {
                size_t end = words.find(' ', at);
                if (end == std::string::npos) end = words.size();
                const Move move = ParseMove(&p, words.substr(at, end - at).c_str());
                ASSERT_NE(move, 0u);
                if (end < words.size()) {
                    ASSERT_TRUE(MakeGameMove(&p, move));
                }
                last = move;
                at = end + 1;
            }
            // The node's move, made as a search makes it: no side flip.
            MoveBackup backup;
            DoMove(&p, last, &backup);
            StoreHash(p.hashKey ^ ZobristKeys.sideKey, BoundExact, 777, 0, 99);
            SearchThread* t = BindMainThread(&p);
            Searching = 1;
            t->nodes = 0;
            const int score = quiescence ? Quiescence(t, -Full, Full) : AlphaBeta(t, -Full, Full, 3);
            EXPECT_EQ(score, c.drawn ? 0 : 777) << c.fen << " / " << c.moves;
            EXPECT_EQ(MainThread.nodes, 1);
            UndoMove(&p, &backup);
        }
    }
}

// With every child answered by the table at the same score, the node shows
// its window rules: exactly beta cuts off, exactly alpha raises nothing.
TEST_F(Search, ChildScoresAgainstTheWindow) {
    struct {
        int childScore, alpha, beta;
        int result, bound, nodes;
        bool firstMoveStored;
    } cases[] = {
        {50, -100, 50, 50, BoundLower, 2, true},        // a cut-off at exactly beta
        {-100, -100, 50, -100, BoundUpper, 21, false},  // exactly alpha does not raise it
        {10, -100, 50, 10, BoundExact, 21, true},
        {-200, -100, 50, -100, BoundUpper, 21, false},  // fail-hard: alpha, not the score
    };
    for (const auto& c : cases) {
        SetupFen(&p, StartFen);
        ClearHash();
        Move moves[MaxMoves];
        const int count = GenerateN(&p, moves, GenerateAP(&p, moves, 0));
        for (int i = 0; i < count; i++) StoreHash(ChildKey(moves[i]), BoundExact, -c.childScore, 0, 99);
        p.lastTo[p.ply] = 0;  // as the set-up had it: no recapture square
        EXPECT_EQ(Node(c.alpha, c.beta, 1), c.result);
        EXPECT_EQ(MainThread.nodes, c.nodes);
        HashProbe entry{};
        ASSERT_TRUE(Probe(NodeKey(), &entry));
        EXPECT_EQ(entry.bound, c.bound);
        EXPECT_EQ(entry.value, c.result);
        EXPECT_EQ(entry.depth, 1);
        EXPECT_EQ(entry.move, c.firstMoveStored ? moves[0] : Move(0));
    }
}

// A table entry answers a node only when deep enough, and its move is
// searched first either way.
TEST_F(Search, TableAnswersByDepthAndBound) {
    struct {
        int bound, value, depth;
        int alpha, beta;
        bool answers;
        int result;
    } cases[] = {
        {BoundExact, 123, 2, -50, 50, true, 123}, {BoundExact, 123, 1, -50, 50, false, 0},
        {BoundUpper, -60, 2, -50, 50, true, -50}, {BoundUpper, -40, 2, -50, 50, false, 0},
        {BoundLower, 60, 2, -50, 50, true, 50},   {BoundLower, 40, 2, -50, 50, false, 0},
    };
    for (const auto& c : cases) {
        SetupFen(&p, RookEnding);
        ClearHash();
        StoreHash(NodeKey(), c.bound, c.value, 0, c.depth);
        const int score = Node(c.alpha, c.beta, 2);
        if (c.answers) {
            EXPECT_EQ(score, c.result);
            EXPECT_EQ(MainThread.nodes, 1);
        } else {
            EXPECT_GT(MainThread.nodes, 1);
        }
    }
}

TEST_F(Search, KingCaptureScoresAndSkipsTheFinalStore) {
    // White to move can take the black king: the position before was illegal.
    const Move capture = MakeMove(Rook, E1, E8, SpecialKingCapture, 0, King);
    for (int quiescence = 0; quiescence < 2; quiescence++) {
        const int depth = quiescence ? -1 : 1;
        SetupFen(&p, "4k3/8/8/8/8/8/8/4RK2 w - - 0 1");
        ClearHash();
        HashProbe entry{};
        EXPECT_EQ(Node(-Full, Full, depth), MateValue - 2);
        EXPECT_FALSE(Probe(NodeKey(), &entry));
        // At or above beta it is a cut-off, which is stored.
        EXPECT_EQ(Node(-Full, 1000, depth), 1000);
        ASSERT_TRUE(Probe(NodeKey(), &entry));
        EXPECT_EQ(entry.bound, BoundLower);
        EXPECT_EQ(entry.value, 1000);
        EXPECT_EQ(entry.move, capture);
        EXPECT_EQ(entry.depth, quiescence ? 0 : 1);
    }
}

// A pawn stepping onto its seventh rank is searched two plies deeper, and the
// cut-off it makes is stored with that depth.
TEST_F(Search, SeventhRankPawnMoveStoresTheExtendedDepth) {
    struct {
        const char* fen;
        Move move;
        int depth;
    } cases[] = {
        {"4k3/3n4/4P3/8/8/8/8/4K3 w - - 0 1", MakeMove(Pawn, E6, D7, SpecialNone, 0, Knight), 3},
        {"8/4k3/3n4/4P3/8/8/8/4K3 w - - 0 1", MakeMove(Pawn, E5, D6, SpecialNone, 0, Knight), 1},
        {"4k3/8/8/8/8/4p3/3N4/7K b - - 0 1", MakeMove(Pawn, E3, D2, SpecialNone, 0, Knight), 3},
        {"4k3/8/8/8/3p4/4N3/8/7K b - - 0 1", MakeMove(Pawn, D4, E3, SpecialNone, 0, Knight), 1},
    };
    for (const auto& c : cases) {
        SetupFen(&p, c.fen);
        ClearHash();
        // Any score cuts off: the capture, ordered first, is stored.
        EXPECT_EQ(Node(-Full, -20000, 1), -20000);
        HashProbe entry{};
        ASSERT_TRUE(Probe(NodeKey(), &entry));
        EXPECT_EQ(entry.bound, BoundLower);
        EXPECT_EQ(entry.move, c.move);
        EXPECT_EQ(entry.depth, c.depth) << c.fen;
    }
}

// ---------------------------------------------------------------------------
// Quiescence

TEST_F(Search, QuiescenceStandsPatAndStoresItsBound) {
    SetupFen(&p, RookEnding);  // no capture for either side
    const int standPat = -Evaluate(&p, 0);
    ASSERT_NE(standPat, 0);
    struct {
        int alpha, beta, result, bound;
    } cases[] = {
        {-Full, standPat, standPat, BoundLower},      // stand-pat at exactly beta
        {-Full, standPat + 1, standPat, BoundUpper},  // raised alpha, still an upper bound
        {standPat + 5, standPat + 50, standPat + 5, BoundUpper},
    };
    for (const auto& c : cases) {
        ClearHash();
        EXPECT_EQ(Node(c.alpha, c.beta, -1), c.result);
        HashProbe entry{};
        ASSERT_TRUE(Probe(NodeKey(), &entry));
        EXPECT_EQ(entry.bound, c.bound);
        EXPECT_EQ(entry.value, c.result);
        EXPECT_EQ(entry.depth, 0);
        EXPECT_EQ(entry.move, 0u);
    }
}

TEST_F(Search, QuiescenceInCheckWithoutMovesIsMatedNeverZero) {
    SetupFen(&p, Checkmated);
    EXPECT_EQ(Node(-Full, Full, -1), 2 - MateValue);
    ClearHash();
    EXPECT_EQ(Node(-100, Full, -1), -100);
}

// The deepest ply that reached an evaluation is the thread's, raised by the
// quiescence search's stand-pat and never lowered.
TEST_F(Search, QuiescenceRaisesTheThreadsSelectiveDepth) {
    struct {
        int before, after;
    } cases[] = {{3, 7}, {12, 12}};
    for (const auto& c : cases) {
        SetupFen(&p, RookEnding);  // no capture for either side: one evaluation, one ply down
        ClearHash();
        p.ply = 6;
        BindMainThread(&p)->selDepth = c.before;
        Node(-Full, Full, -1);
        EXPECT_EQ(MainThread.selDepth, c.after);
    }
}

// At the ply limit the node ends with the report and the node count; an
// alpha-beta node carried there with depth left ends there as well, through
// the quiescence search (one node entry more), so that no per-ply array
// is ever indexed past its end.
TEST_F(Search, NodesStopAtThePlyLimit) {
    struct {
        int mode;
        const SearchReporter* reporter;
        int depth;
        const char* printed;
    } cases[] = {
        {ModeConsole, &TaviReporter, -1, "Error in explore(178): maximum depth reached! 1 "},
        {ModeUci, &UciReporter, -1, "info string error in explore(178): maximum depth reached!\n 1 \n"},
        {ModeConsole, &TaviReporter, 6, "Error in explore(178): maximum depth reached! 2 "},
        // A tool's error goes to standard error; the count stays.
        {ModeQuiet, &QuietReporter, -1, " 1 "},
    };
    for (const auto& c : cases) {
        SetupFen(&p, RookEnding);
        ClearHash();
        p.ply = MaxSearchPly;
        InterfaceMode = c.mode;
        MainRun.reporter = c.reporter;
        int score = 0;
        const std::string printed = CaptureOutput([&] { score = Node(-30, 40, c.depth); });
        MainRun.reporter = nullptr;
        InterfaceMode = ModeQuiet;
        EXPECT_EQ(score, 40);
        EXPECT_EQ(printed, c.printed);
        HashProbe entry{};
        EXPECT_FALSE(Probe(NodeKey(), &entry));
    }
}

// ---------------------------------------------------------------------------
// The root, go and bestmove

TEST_F(Search, MateInOneScoresAndEndsTheSearch) {
    struct {
        const char* fen;
        Move mate;
    } cases[] = {
        {MateInOneWhite, MakeMove(Rook, A1, A8)},
        {MateInOneBlack, MakeMove(Rook, A8, A1)},
    };
    for (const auto& c : cases) {
        SetupFen(&p, c.fen);
        const std::string printed = Go("depth 6");
        EXPECT_EQ(found.status, StatusRootSideMates);
        EXPECT_EQ(found.move, c.mate);
        EXPECT_EQ(RootScoreOf(c.mate), MateValue - 2);
        EXPECT_EQ(Count(printed, "info depth "), 1);  // the mate ends the search at once
        EXPECT_NE(printed.find("score mate 1 "), std::string::npos) << printed;
        EXPECT_EQ(Searching, 1);  // a mate score ends the loop without clearing the flag
        EXPECT_EQ(printed.substr(printed.size() - 14), "bestmove " + UciText(c.mate) + "\n");
    }
}

// A mated side scores ply - MateValue where it has no move, the root being
// ply 1: mate in N moves for the side to move is found at ply 2N, being
// mated in N at ply 2N + 1.
TEST(MateMoves, CountsMovesFromTheSideToMove) {
    struct {
        int matedAtPly;
        int moves;
    } cases[] = {{2, 1}, {4, 2}, {6, 3}, {40, 20}, {1, 0}, {3, -1}, {5, -2}, {41, -20}};
    for (const auto& c : cases) {
        const int mated = c.matedAtPly - MateValue;
        const int score = c.matedAtPly % 2 == 0 ? -mated : mated;  // seen from the root side
        EXPECT_EQ(MateMoves(score), c.moves) << "mated at ply " << c.matedAtPly;
    }
}

TEST_F(Search, RootsWithoutALegalMove) {
    struct {
        const char* fen;
        int status;
        int searchingAfter;
    } cases[] = {
        {Checkmated, StatusRootSideMated, 1},
        {CheckedAndStuck, StatusRootSideMated, 1},
        {Stalemated, StatusStalemate, 0},
    };
    for (const auto& c : cases) {
        SetupFen(&p, c.fen);
        const std::string printed = Go("depth 5");
        EXPECT_EQ(found.status, c.status) << c.fen;
        EXPECT_EQ(Searching, c.searchingAfter);
        EXPECT_EQ(found.move, 0u);
        EXPECT_EQ(printed.substr(printed.size() - 14), "bestmove 0000\n");
    }
    SetupFen(&p, CheckedAndStuck);
    Go("depth 1");
    EXPECT_EQ(MainThread.rootMoveCount, 0);
    // Its report shows no line, not the line of an earlier search.
    SetupFen(&p, StartFen);
    Go("depth 2");
    ASSERT_GT(MainThread.pvLength, 0);
    SetupFen(&p, CheckedAndStuck);
    const std::string printed = Go("depth 2");
    EXPECT_EQ(CountFitting(printed, "info depth 1 seldepth 0 score mate 0 time # nodes 0 nps # pv "), 1)
        << printed;
}

// In UCI an infinite search, or one without a limit, answers only after a
// command: when its iterations end by themselves it waits, answering
// "isready" and reading (and logging) lines as a search does; "stop", a
// parked command or the end of input ends the wait. A search with a limit,
// or that found the mate it was asked for, answers at once.
TEST_F(Search, InfiniteSearchesWaitForTheCommand) {
    struct {
        const char* fen;
        const char* arguments;
        const char* input;
        const char* printedAfterReports;  // with the log's lines of input
        const char* parked;
        int keepRunning;
    } cases[] = {
        {MateInOneWhite, "infinite", "isready\nstop\nisready\n",
         ">>isready(interrupted)\nreadyok\n>>stop(interrupted)\nbestmove a1a8\n", "", 1},
        {Stalemated, "infinite", "isready\nstop\n",
         ">>isready(interrupted)\nreadyok\n>>stop(interrupted)\nbestmove 0000\n", "", 1},
        {Checkmated, "", "isready\nposition startpos\n",
         ">>isready(interrupted)\nreadyok\n>>position startpos(interrupted)\nbestmove 0000\n",
         "position startpos", 1},
        {MateInOneWhite, "ponder", "quit\n", ">>quit(interrupted)\nbestmove a1a8\n", "quit", 1},
        {MateInOneWhite, "searchmoves a1a8", "go depth 1\n", ">>go depth 1(interrupted)\nbestmove a1a8\n",
         "go depth 1", 1},
        {Stalemated, "mate 3", "stop\n", ">>stop(interrupted)\nbestmove 0000\n", "", 1},
        {MateInOneWhite, "infinite depth 4", "", "bestmove a1a8\n", "", 0},
        {MateInOneWhite, "depth 4", "stop\n", "bestmove a1a8\n", "", 1},
        {MateInOneWhite, "mate 1", "stop\n", "bestmove a1a8\n", "", 1},
        {MateInTwoWhite, "mate 2", "stop\n", "bestmove g1d4\n", "", 1},
    };
    for (const auto& c : cases) {
        SetupFen(&p, c.fen);
        ClearHash();
        KeepRunning = 1;
        Inbox = {};
        std::string printed;
        WithInput(c.input, [&] { printed = Go(c.arguments); });
        const size_t reports = printed.rfind("info ");
        const std::string tail =
            reports == std::string::npos ? printed : printed.substr(printed.find('\n', reports) + 1);
        EXPECT_EQ(tail, c.printedAfterReports) << c.fen << " go " << c.arguments;
        EXPECT_EQ(std::string(Inbox.parked), c.parked) << c.arguments;
        EXPECT_EQ(KeepRunning, c.keepRunning) << "the end of input ends the engine";
        Inbox = {};
        KeepRunning = 1;
    }
}

TEST_F(Search, DepthLimitRunsExactlyThatManyIterations) {
    SetupFen(&p, RookEnding);
    const std::string printed = Go("depth 4");
    // (A depth reports more than once when its aspiration window fails.)
    for (int depth = 1; depth <= 4; depth++)
        EXPECT_GE(Count(printed, "info depth " + std::to_string(depth) + " "), 1) << printed;
    EXPECT_EQ(Count(printed, "info depth 5 "), 0);
    EXPECT_EQ(Searching, 1);
    EXPECT_TRUE(MainRun.limits.hasDepth);
    EXPECT_EQ(MainRun.limits.depth, 4);
    // The best move is the first move of the principal variation, which is
    // a sequence of legal moves read back out of the table.
    ASSERT_GE(MainThread.pvLength, 2);
    EXPECT_EQ(MainThread.pv[1], found.move);
    Move legal[MaxMoves];
    MoveBackup backups[PlyCapacity];
    for (int k = 1; k <= MainThread.pvLength; k++) {
        const int count = GenerateLegal(&p, legal);
        bool listed = false;
        for (int i = 0; i < count; i++) listed |= legal[i] == MainThread.pv[k];
        EXPECT_TRUE(listed) << "pv move " << k;
        DoMove(&p, MainThread.pv[k], &backups[k]);
        FlipSide(&p);
    }
}

// "mate N" ends the search after the iteration that finds a mate in N moves
// or fewer for the side to move; a longer mate, or being mated, goes on.
TEST_F(Search, MateLimitEndsTheSearchAtTheMateAsked) {
    struct {
        const char* fen;
        const char* arguments;
        int lastDepth;
    } cases[] = {
        {MateInTwoWhite, "mate 2 depth 9", 3},  {MateInTwoWhite, "depth 9 mate 5", 3},
        {MateInTwoWhite, "mate 1 depth 4", 4},  {MateInTwoWhite, "mate 0 depth 4", 4},
        {MateInTwoWhite, "mate -1 depth 4", 4}, {MatedInOneWhite, "mate 2 depth 5", 5},
    };
    for (const auto& c : cases) {
        SetupFen(&p, c.fen);
        ClearHash();
        const std::string printed = Go(c.arguments);
        EXPECT_GE(Count(printed, "info depth " + std::to_string(c.lastDepth) + " "), 1) << c.arguments << "\n"
                                                                                        << printed;
        EXPECT_EQ(Count(printed, "info depth " + std::to_string(c.lastDepth + 1) + " "), 0) << c.arguments;
        EXPECT_EQ(Searching, 1) << "ended by a limit, not stopped";
    }
}

TEST_F(Search, NodeLimitStopsTheSearchAtThatNode) {
    SetupFen(&p, StartFen);
    Go("nodes 5000", ModeQuiet);
    EXPECT_EQ(Searching, 0);
    EXPECT_GE(MainThread.nodes, 5000);
    EXPECT_LE(MainThread.nodes, 5000 + 40);  // each level still unwinds through one entry
    Move legal[MaxMoves];
    const int count = GenerateLegal(&p, legal);
    bool listed = false;
    for (int i = 0; i < count; i++) listed |= legal[i] == found.move;
    EXPECT_TRUE(listed);
}

// Without a completed iteration the answer is the first legal root move,
// never the illegal first pseudo-legal one nor a move of an earlier search.
TEST_F(Search, BestMoveWithoutACompletedIteration) {
    SetupFen(&p, StartFen);
    Go("depth 2");
    ASSERT_NE(found.move, 0u);
    for (const char* arguments : {"depth 0", "nodes 1", "depth -3"}) {
        SetupFen(&p, PinnedFirst);
        const std::string printed = Go(arguments);
        EXPECT_EQ(MoveCaptured(MainThread.rootMoves[0]), Pawn) << "the pinned knight's capture comes first";
        EXPECT_EQ(found.move, MakeMove(King, E1, D1)) << arguments;
        EXPECT_EQ(printed.substr(printed.size() - 14), "bestmove e1d1\n");
    }
}

TEST_F(Search, AspirationWindowsFollowTheOptions) {
    struct {
        int first, second;
        int linesPerDepth;
    } cases[] = {
        {250, 250, 1},  // wide enough for this ending's scores
        {0, 0, 3},      // an empty window always fails, twice, before the full one
    };
    for (const auto& c : cases) {
        EngineOptions.firstAspirationWindow = c.first;
        EngineOptions.secondAspirationWindow = c.second;
        SetupFen(&p, RookEnding);
        ClearHash();
        const std::string printed = Go("depth 3");
        EXPECT_EQ(Count(printed, "info depth 1 "), 1);
        EXPECT_EQ(Count(printed, "info depth 2 "), c.linesPerDepth);
        EXPECT_EQ(Count(printed, "info depth 3 "), c.linesPerDepth);
    }
}

// The principal-variation walk stops at a repetition, tested as the node
// entry tests it, and the draw gives the root move 0: here the table holds
// an exact line of knight and king shuffles that would otherwise run on.
TEST_F(Search, PrincipalVariationWalkStopsAtARepetition) {
    SetupFen(&p, "4k3/8/8/8/8/8/8/QN2K3 w - - 0 1");
    const char* cycle[] = {"b1c3", "e8d8", "c3b1", "d8e8"};
    MoveBackup backups[4];
    Move moves[4];
    for (int i = 0; i < 4; i++) {
        moves[i] = ParseMove(&p, cycle[i]) & ~(Move(3) << 18);  // as the generator writes it
        DoMove(&p, moves[i], &backups[i]);
        FlipSide(&p);
    }
    for (int i = 3; i >= 0; i--) {
        FlipSide(&p);
        UndoMove(&p, &backups[i]);
    }
    // Each position of the cycle answers with the next move of the cycle.
    HashKey keys[4];
    for (int i = 0; i < 4; i++) {
        DoMove(&p, moves[i], &backups[i]);
        FlipSide(&p);
        keys[i] = p.hashKey;
    }
    for (int i = 3; i >= 0; i--) {
        FlipSide(&p);
        UndoMove(&p, &backups[i]);
    }
    for (int i = 0; i < 4; i++) StoreHash(keys[i], BoundExact, i % 2 ? 5000 : -5000, moves[(i + 1) % 4], 99);
    SearchThread* t = BindMainThread(&p);
    t->rootMoveCount = GenerateN(&p, t->rootMoves, GenerateAP(&p, t->rootMoves, 0));
    Searching = 1;
    MainRun.limits = {};
    MainRun.limits.hasDepth = true;
    MainRun.limits.depth = 1;
    t->nodes = 0;
    SearchRoot(t, -Full, Full, 1);
    EXPECT_EQ(RootScoreOf(moves[0]), 0);
    EXPECT_NE(t->bestMove, moves[0]);
}

TEST_F(Search, ConsoleDisplayShowsTheMateAndTheSummary) {
    SetupFen(&p, MateInOneWhite);
    const std::string printed = Go("depth 3", ModeConsole);
    const std::string rook = PieceGlyph(Rook);
    EXPECT_NE(printed.find("          +-------------------------+  \n"
                           "+=========| SEARCHING WITH DEPTH 01 |=========+\n"),
              std::string::npos);
    EXPECT_NE(printed.find("->  1." + rook + "a1-a8# -> #1\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\n\nDepth 1 completed, all other moves are inferior.\n+---"), std::string::npos);
    EXPECT_NE(printed.find("| Score: #1    | Best move: " + rook + "a1-a8\n+---"), std::string::npos);
    EXPECT_EQ(printed.find("bestmove"), std::string::npos);
    EXPECT_EQ(Count(printed, "SEARCHING WITH DEPTH"), 1);

    // Black to move: labels with three dots, the score from White's side.
    SetupFen(&p, "8/8/8/4k3/8/8/8/R3K3 b - - 0 1");
    const std::string black = Go("depth 2", ModeConsole);
    EXPECT_EQ(CountFitting(black, "->  1...*  2.*& -> +#.%%"), 1) << black;
    const size_t score = black.rfind("| Score: ");
    ASSERT_NE(score, std::string::npos);
    EXPECT_TRUE(
        Fits(black.substr(score, black.find('\n', score) - score).c_str(), "| Score: +#.%% | Best move: *"));
}

// What the UCI reports do to show a legal line (moves played and taken back)
// leaves the search as it was: the same nodes and moves as without reports.
TEST_F(Search, UciReportsLeaveTheSearchUnchanged) {
    const char* fens[] = {MateInTwoWhite, MatedInOneWhite, RookEnding,
                          StartFen,       PinnedFirst,     "4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1"};
    for (const char* fen : fens) {
        int64_t nodes[2];
        Move best[2];
        std::string printed;
        for (int mode : {ModeQuiet, ModeUci}) {
            SetupFen(&p, fen);
            ClearHash();
            printed = Go("depth 3", mode);
            nodes[mode == ModeUci] = MainThread.nodes;
            best[mode == ModeUci] = found.move;
        }
        EXPECT_EQ(nodes[0], nodes[1]) << fen;
        EXPECT_EQ(best[0], best[1]) << fen;
        EXPECT_GE(Count(printed, "info depth 3 "), 1) << fen;
    }
}

TEST_F(Search, UciReportsFollowTheirFormats) {
    SetupFen(&p, RookEnding);
    const std::string printed = Go("depth 3");
    EXPECT_EQ(
        CountFitting(printed, "info depth # seldepth # score cp ~ time # nodes # nps # pv $") +
            CountFitting(printed, "info depth # seldepth # score cp ~ *bound time # nodes # nps # pv $"),
        Count(printed, "info depth "))
        << printed;
    EXPECT_GE(Count(printed, "info depth 3 "), 1);
    // Only from depth 3; the first root move of every try becomes the best.
    EXPECT_EQ(CountFitting(printed, "info currmove @ currmovenumber 1 depth 3 seldepth # nps #"),
              Count(printed, "info depth 3 "));
    EXPECT_EQ(CountFitting(printed, "info currmove @ currmovenumber # depth 3 seldepth # nps #"),
              Count(printed, "info currmove"));
}

// The reply offered for pondering outlives a line cut at its first move and
// the table entry that still knew the reply.
TEST_F(Search, ThePonderReplyOutlivesItsTableEntry) {
    const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    SetupFen(&p, fen);
    Go("depth 3");
    ASSERT_NE(found.move, 0);
    MainThread.pvLength = 1;
    ClearHash();
    const Move reply = PonderMove(&MainThread);
    ASSERT_NE(reply, 0);
    EXPECT_TRUE(ReferenceMoves(fen, UciText(found.move)).count(UciText(reply))) << UciText(reply);
}

}  // namespace
