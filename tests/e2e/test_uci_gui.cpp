// The UCI dialect as chess GUIs read it, through real pipes: the words of go
// in any order, infinite searches that answer only after "stop", mate scores,
// the bounds of iterations whose window failed, and principal variations that
// are legal. Every pv and every bestmove is judged by reference_rules, never
// by the engine's own generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "engine_process.h"
#include "reference_rules.h"
#include "uci_session.h"

namespace {

constexpr const char* AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
constexpr const char* MateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
constexpr const char* MateInTwo = "7k/8/6K1/8/8/8/8/6Q1 w - - 0 1";
constexpr const char* Stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
constexpr const char* Checkmated = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
// Every node is a draw by material: the iterations run up to the depth cap at once.
constexpr const char* BareKings = "8/8/8/4k3/8/8/8/4K3 w - - 0 1";

bool Begins(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// The number after a word of an info line ("nodes", "depth"), or -1.
long long ValueAfter(const std::string& line, const std::string& word) {
    std::istringstream in(line);
    for (std::string w; in >> w;)
        if (w == word && in >> w) return std::atoll(w.c_str());
    return -1;
}

std::vector<std::string> InfoDepthLines(const std::string& answer) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(answer))
        if (Begins(line, "info depth ")) lines.push_back(line);
    return lines;
}

// The score of an info line: "cp" or "mate", its number, and the bound word
// after it ("" when exact).
struct Score {
    std::string kind;
    long long value = 0;
    std::string bound;
};

Score ScoreOf(const std::string& line) {
    std::istringstream in(line);
    Score score;
    for (std::string word; in >> word;) {
        if (word != "score") continue;
        in >> score.kind >> score.value >> word;
        if (word == "lowerbound" || word == "upperbound") score.bound = word;
        break;
    }
    return score;
}

// What is wrong with an answer for the position fen: a pv that is not a
// legal line from the start, an info depth line without a pv although the
// side has moves, a last line whose pv does not start with the bestmove, or a
// bestmove that is not a legal move ("0000" when there is none). "" when
// nothing is.
std::string Misjudged(const std::string& fen, const std::string& answer) {
    RefPosition p;
    if (!RefSetFen(&p, fen)) return "the test's FEN is refused: " + fen + "\n";
    const std::vector<std::string> legal = RefLegalMoves(p);
    std::string wrong;
    std::string lastPvStart;
    for (const std::string& line : Lines(answer)) {
        if (!Begins(line, "info ") || line.find(" pv") == std::string::npos) continue;
        const std::vector<std::string> pv = PvOf(line);
        if (RefLegalPrefix(fen, pv) != int(pv.size())) wrong += "illegal pv: " + line + "\n";
        if (Begins(line, "info depth ")) {
            if (pv.empty() && !legal.empty()) wrong += "no pv: " + line + "\n";
            lastPvStart = pv.empty() ? "0000" : pv[0];
        }
    }
    const std::string best = BestMoveIn(answer);
    if (legal.empty() ? best != "0000" : std::find(legal.begin(), legal.end(), best) == legal.end())
        wrong += "illegal bestmove '" + best + "'\n";
    if (!lastPvStart.empty() && lastPvStart != best)
        wrong += "the last pv starts with " + lastPvStart + ", bestmove is " + best + "\n";
    return wrong;
}

// Whether the side to move can force a mate within n moves, every line tried
// (small endings only).
bool Mates(const RefPosition& p, int n) {
    for (const std::string& move : RefLegalMoves(p)) {
        RefPosition after = p;
        RefPlayMove(&after, move);
        const std::vector<std::string> replies = RefLegalMoves(after);
        if (replies.empty()) {
            if (RefInCheck(after, after.toMove)) return true;
            continue;
        }
        bool all = n > 1;
        for (size_t i = 0; all && i < replies.size(); i++) {
            RefPosition next = after;
            RefPlayMove(&next, replies[i]);
            all = Mates(next, n - 1);
        }
        if (all) return true;
    }
    return false;
}

// Whether whatever the side to move plays, it is mated within n moves (with
// n = 0: it is mated now).
bool Mated(const RefPosition& p, int n) {
    const std::vector<std::string> moves = RefLegalMoves(p);
    if (moves.empty()) return RefInCheck(p, p.toMove);
    for (size_t i = 0; n > 0 && i < moves.size(); i++) {
        RefPosition after = p;
        RefPlayMove(&after, moves[i]);
        if (!Mates(after, n)) return false;
    }
    return n > 0;
}

// The mate as UCI counts it: N when the side to move mates in N moves, -N when
// it is mated in N, 0 when it is mated now; NoMate when neither happens
// within limit moves.
constexpr int NoMate = 999;
int MateDistance(const std::string& fen, int limit) {
    RefPosition p;
    if (!RefSetFen(&p, fen)) return NoMate;
    for (int n = 0; n <= limit; n++) {
        if (n > 0 && Mates(p, n)) return n;
        if (Mated(p, n)) return -n;
    }
    return NoMate;
}

std::string FenAfter(const std::string& fen, const std::string& move) {
    RefPosition p;
    if (!RefSetFen(&p, fen) || !RefPlayMove(&p, move)) return "";
    return RefFen(p);
}

class UciGui : public UciSession {
  protected:
    void SetUp() override { StartUci(); }

    // Sends the lines, which start a search that must not answer by itself:
    // after its first report (marker, if any), "isready" is answered with no
    // bestmove before it. Then the ending line ("stop", or a line to park)
    // brings the bestmove. Returns everything up to it, "" when something
    // did not come in time.
    std::string UntilStopped(const std::string& lines, const std::string& marker,
                             const std::string& ending = "stop\n") {
        Send(&engine, lines);
        std::string text = marker.empty() ? "" : ReadUntil(&engine, marker, SearchTimeout);
        EXPECT_TRUE(marker.empty() || !text.empty()) << lines << "no report " << marker;
        Send(&engine, "isready\n");
        const std::string ready = ReadUntil(&engine, "readyok\n", SearchTimeout);
        EXPECT_NE(ready, "") << lines << "no readyok";
        EXPECT_EQ(ready.find("bestmove"), std::string::npos)
            << lines << "answered before " << ending << ready;
        if (ready.empty() || ready.find("bestmove") != std::string::npos) return "";
        const std::string answer = Answer(ending);
        return answer.empty() ? "" : text + ready + answer;
    }

    void Quit() {
        Send(&engine, "quit\n");
        EXPECT_EQ(WaitForExit(&engine), 0);
    }
};

// 1. Every word of go wherever it stands. A search with limits ends at the
// first one reached (with the wrong clock or an increment counted, or a
// limit passed over, these would not answer within the time-out); a search
// with none runs until "stop".
TEST_F(UciGui, GoReadsItsWordsInAnyOrder) {
    struct {
        const char* position;
        const char* fen;
        const char* go;
        bool untilStop;
        std::set<std::string> allowed;  // empty: any legal move
        int maxDepth;                   // 0: no depth limit to check
        long long maxNodes;             // 0: no node limit to check
    } cases[] = {
        {"position startpos", StartFen, "go movestogo 30 wtime 3000 btime 3000", false, {}, 0, 0},
        {"position startpos", StartFen, "go winc 100 binc 100 wtime 3000 btime 3000", false, {}, 0, 0},
        {"position startpos", StartFen, "go binc 50 btime 3000 wtime 3000", false, {}, 0, 0},
        {"position startpos moves e2e4", AfterE4, "go binc 50 btime 3000 wtime 100000000", false, {}, 0, 0},
        {"position startpos",
         StartFen,
         "go wtime 3000 btime 9 winc 100000000 binc 9 movestogo 1",
         false,
         {},
         0,
         0},
        {"position startpos", StartFen, "go nodes 3000 depth 99", false, {}, 0, 3000},
        {"position startpos", StartFen, "go depth 3 movetime 100000000", false, {}, 3, 0},
        {"position startpos", StartFen, "go movetime 300 depth 99", false, {}, 0, 0},
        {"position startpos", StartFen, "go searchmoves a2a3 h2h4 depth 4", false, {"a2a3", "h2h4"}, 4, 0},
        {"position startpos", StartFen, "go ponder", true, {}, 0, 0},
        {"position startpos", StartFen, "go", true, {}, 0, 0},
        {"position startpos", StartFen, "go mate 2", true, {}, 0, 0},
        {"position startpos", StartFen, "go searchmoves e2e4", true, {"e2e4"}, 0, 0},
        {"position startpos", StartFen, "go infinite searchmoves g1f3 b1c3", true, {"g1f3", "b1c3"}, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string lines = std::string(c.position) + "\n" + c.go + "\n";
        const std::string answer = c.untilStop ? UntilStopped(lines, "info depth 2 ") : Answer(lines);
        ASSERT_NE(BestMoveIn(answer), "") << c.go << ": no bestmove\n" << answer;
        EXPECT_EQ(Misjudged(c.fen, answer), "") << c.go << "\n" << answer;
        for (const std::string& line : InfoDepthLines(answer)) {
            const std::vector<std::string> pv = PvOf(line);
            EXPECT_TRUE(c.allowed.empty() || (!pv.empty() && c.allowed.count(pv[0]))) << c.go << ": " << line;
            EXPECT_TRUE(!c.maxDepth || ValueAfter(line, "depth") <= c.maxDepth) << c.go << ": " << line;
            EXPECT_TRUE(!c.maxNodes || ValueAfter(line, "nodes") <= c.maxNodes) << c.go << ": " << line;
        }
        EXPECT_TRUE(c.allowed.empty() || c.allowed.count(BestMoveIn(answer))) << c.go << "\n" << answer;
        EXPECT_TRUE(!c.maxDepth || ValueAfter(InfoDepthLines(answer).back(), "depth") == c.maxDepth)
            << answer;
    }
    // "go mate N" answers by itself once it has found such a mate.
    const std::string mate = Answer(std::string("position fen ") + MateInTwo + "\ngo mate 2\n");
    EXPECT_EQ(Misjudged(MateInTwo, mate), "") << mate;
    EXPECT_EQ(MateDistance(FenAfter(MateInTwo, BestMoveIn(mate)), 1), -1) << "not a mate in two:\n" << mate;
    ASSERT_FALSE(InfoDepthLines(mate).empty());
    const Score found = ScoreOf(InfoDepthLines(mate).back());
    EXPECT_TRUE(found.kind == "mate" && found.value == 2) << mate;
    Quit();
}

// 2. Searches that only a command may end do not answer when their
// iterations run out by themselves (a mate found, no legal move, the depth
// cap): they wait, answering "isready", and answer once "stop" comes, or a
// go, position or quit that they park and that runs after the answer.
TEST_F(UciGui, InfiniteSearchesAnswerOnlyWhenTold) {
    struct {
        const char* fen;
        const char* go;
        const char* marker;  // the report to wait for before "isready"
        const char* ending;
        int bestmoves;  // the parked go answers too
    } cases[] = {
        {MateInOne, "go infinite", "info depth 1 ", "stop\n", 1},
        {Stalemated, "go infinite", "", "stop\n", 1},
        {BareKings, "go infinite", "info depth 200 ", "go depth 2\n", 2},
        {BareKings, "go mate 3", "info depth 200 ", "stop\n", 1},
        {MateInOne, "go infinite depth 3 nodes 100000", "info depth 1 ", "stop\n", 1},
        {MateInOne, "go ponder", "info depth 1 ", "stop\n", 1},
        {Checkmated, "go", "info depth 1 ", "position startpos\n", 1},  // last: see below
    };
    for (const auto& c : cases) {
        const std::string lines = std::string("position fen ") + c.fen + "\n" + c.go + "\n";
        const std::string answer = UntilStopped(lines, c.marker, c.ending);
        ASSERT_NE(answer, "") << c.fen << " " << c.go;
        EXPECT_EQ(Misjudged(c.fen, answer), "") << c.fen << " " << c.go << "\n" << answer;
        if (c.bestmoves == 2) {
            // The parked go runs, on the same position.
            const std::string second = Answer("");
            EXPECT_EQ(Misjudged(c.fen, second), "") << second;
            ASSERT_FALSE(InfoDepthLines(second).empty()) << second;
            EXPECT_EQ(ValueAfter(InfoDepthLines(second).back(), "depth"), 2) << second;
        }
    }
    // The parked position is set up: the next search is for it.
    const std::string after = Answer("go depth 2\n");
    EXPECT_EQ(Misjudged(StartFen, after), "") << after;
    const std::string log = ReadEngineLog(&engine);
    EXPECT_NE(log.find(">>isready(interrupted)\nreadyok\n>>stop(interrupted)\nbestmove a1a8\n"),
              std::string::npos)
        << log;
    // quit during the wait answers, then ends the engine.
    const std::string quit =
        UntilStopped(std::string("position fen ") + MateInOne + "\ngo infinite\n", "info depth 1 ", "quit\n");
    EXPECT_EQ(BestMoveIn(quit), "a1a8") << quit;
    EXPECT_EQ(WaitForExit(&engine, SearchTimeout), 0);
}

// 3. Mates as GUIs show them: "score mate N", N moves from the side to move,
// negative when it is mated (0: mated now), as the rules count them. No
// line shows a mate as centipawns.
TEST_F(UciGui, MateScoresCountMoves) {
    struct {
        const char* fen;
        int depth;
        int moves;
    } cases[] = {
        {MateInOne, 3, 1},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 3, 1},
        {MateInTwo, 5, 2},
        {"6q1/8/8/8/8/6k1/8/7K b - - 0 1", 5, 2},
        {"7k/8/8/8/5K2/8/8/6Q1 w - - 0 1", 7, 3},
        {"6q1/8/8/5k2/8/8/8/7K b - - 0 1", 7, 3},
        {"7r/8/8/8/8/1k6/8/K7 w - - 0 1", 5, -1},  // Kb1, then ...Rh1#
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 5, -1},  // Kb8, then Rh8#
        {"2k5/8/2K5/8/8/8/8/7R b - - 0 1", 6, -2},
        {Checkmated, 3, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(MateDistance(c.fen, std::abs(c.moves)), c.moves) << "the test's own claim: " << c.fen;
        const std::string answer =
            Answer(std::string("position fen ") + c.fen + "\ngo depth " + std::to_string(c.depth) + "\n");
        EXPECT_EQ(Misjudged(c.fen, answer), "") << c.fen << "\n" << answer;
        const std::vector<std::string> lines = InfoDepthLines(answer);
        ASSERT_FALSE(lines.empty()) << c.fen << "\n" << answer;
        const Score last = ScoreOf(lines.back());
        EXPECT_EQ(last.kind, "mate") << c.fen << "\n" << answer;
        EXPECT_EQ(last.value, c.moves) << c.fen << "\n" << answer;
        for (const std::string& line : lines) {
            const Score score = ScoreOf(line);
            EXPECT_TRUE(score.kind == "mate" || (score.kind == "cp" && std::llabs(score.value) <= 30000))
                << line;
        }
    }
    Quit();
}

// 4. An iteration whose score left its aspiration window is searched again
// at the same depth; its report says which bound the score is. So at every
// depth all reports but the last carry a bound and the last none. With
// empty windows every depth fails, low and high.
TEST_F(UciGui, FailedWindowsReportBounds) {
    // The reproduction: depth 3 fails high twice before it finds the mate.
    const std::string queen = Answer(std::string("position fen ") + MateInTwo + "\ngo depth 3\n");
    std::vector<std::string> bounds;
    for (const std::string& line : InfoDepthLines(queen))
        if (ValueAfter(line, "depth") == 3) bounds.push_back(ScoreOf(line).bound);
    EXPECT_EQ(bounds, (std::vector<std::string>{"lowerbound", "lowerbound", ""})) << queen;

    EXPECT_EQ(Misjudged(MateInTwo, queen), "") << queen;

    const std::string emptyWindows =
        "setoption name FirstAspirationWindow value 0\nsetoption name SecondAspirationWindow value 0\n";
    struct {
        const char* setup;
        const char* fen;
        int depth;
    } cases[] = {
        {"", MateInTwo, 4},
        {"", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4},
        {emptyWindows.c_str(), StartFen, 4},
        {"", "8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 5},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        const std::string answer = Answer(std::string(c.setup) + "position fen " + c.fen + "\ngo depth " +
                                          std::to_string(c.depth) + "\n");
        EXPECT_EQ(Misjudged(c.fen, answer), "") << c.fen << "\n" << answer;
        const std::vector<std::string> lines = InfoDepthLines(answer);
        ASSERT_FALSE(lines.empty()) << c.fen;
        for (size_t i = 0; i < lines.size(); i++) {
            const bool lastOfDepth =
                i + 1 == lines.size() || ValueAfter(lines[i + 1], "depth") != ValueAfter(lines[i], "depth");
            const std::string bound = ScoreOf(lines[i]).bound;
            EXPECT_EQ(bound.empty(), lastOfDepth) << c.fen << "\n" << answer;
            seen.insert(bound);
        }
        EXPECT_EQ(ValueAfter(lines.back(), "depth"), c.depth);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"", "lowerbound", "upperbound"}));
    Quit();
}

// 5. Every pv is a line of legal moves from the position searched, and the
// last one starts with the bestmove. A mating line ends with the mate: the
// mated side has no move to show.
TEST_F(UciGui, PrincipalVariationsAreLegal) {
    struct {
        const char* fen;
        const char* go;
    } cases[] = {
        {MateInOne, "go depth 4"},
        {MateInTwo, "go depth 5"},
        {"2k5/8/2K5/8/8/8/8/7R b - - 0 1", "go depth 6"},
        {"7r/8/8/8/8/1k6/8/K7 w - - 0 1", "go depth 5"},
        {StartFen, "go depth 5"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go depth 4"},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "go depth 4"},
        {"rnbqkbnr/pp3ppp/4p3/2ppP3/3P4/8/PPP2PPP/RNBQKBNR w KQkq c6 0 4", "go depth 4"},
        {"8/P6k/8/8/8/8/6pK/8 w - - 0 1", "go depth 6"},
        {"1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1", "go depth 6"},
        {StartFen, "go depth 4 searchmoves g2g4"},
        {Checkmated, "go depth 2"},
    };
    for (const auto& c : cases) {
        const std::string answer = Answer(std::string("position fen ") + c.fen + "\n" + c.go + "\n");
        ASSERT_NE(answer, "") << c.fen;
        EXPECT_EQ(Misjudged(c.fen, answer), "") << c.fen << "\n" << answer;
    }
    const std::string mate = Answer(std::string("position fen ") + MateInOne + "\ngo depth 3\n");
    ASSERT_FALSE(InfoDepthLines(mate).empty());
    EXPECT_EQ(PvOf(InfoDepthLines(mate).back()), std::vector<std::string>{"a1a8"}) << mate;
    EXPECT_EQ(MateDistance(FenAfter(MateInOne, "a1a8"), 0), 0) << "a1a8 mates";
    Quit();
}

// The move a search stopped right after a line plays, as the lines so far
// show it: that of the last line with an exact score, unless a later window
// failed high at or above that score; a window that failed low names a
// move with an upper bound only.
struct Standing {
    std::string move;
    long long score = 0;
    bool exact = false;
};

Standing StandingAfter(const std::vector<std::string>& lines, size_t count) {
    Standing standing;
    for (size_t i = 0; i < count; i++) {
        const Score score = ScoreOf(lines[i]);
        const std::vector<std::string> pv = PvOf(lines[i]);
        if (pv.empty() || score.kind != "cp") continue;
        const bool exact = score.bound.empty();
        if (exact || (score.bound == "lowerbound" && !standing.move.empty() && score.value >= standing.score))
            standing = {pv[0], score.value, exact};
    }
    return standing;
}

// Openings, middlegames and endings whose windows fail now and then.
const char* const WindowFens[] = {
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9",
    "4k3/pp3ppp/2n1b3/8/8/2N1B3/PP3PPP/4K3 w - - 0 20",
    "4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "r2qr1k1/1p1bbppp/p1np1n2/4p3/4P3/1NN1BP2/PPPQ2PP/2KR1B1R w - - 4 12",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "8/4kp2/6p1/3B4/8/5K2/5P2/6b1 w - - 0 1",
    "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - 0 8",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1",
    "2r2rk1/pp3ppp/2q5/3p4/3P4/2Q5/PP3PPP/2R2RK1 w - - 0 20",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2Q2/PPP3PP/2KR1B1R w - - 0 13",
};

// 6. A window that fails low names a candidate with an upper bound only,
// often far below the score of the move the depth before. A search stopped
// while the depth is searched again plays the last exact line's move and
// shows that line last. The case is found in one engine session: a search
// shows where a window fails low with another candidate and the search again
// takes a while; after ucinewgame, with the same keys and a cleared table,
// a node limit then stops the same search in the middle of it.
TEST_F(UciGui, AStopAfterAFailLowPlaysTheLastExactLine) {
    int forced = 0;
    for (const char* fen : WindowFens) {
        const std::string setup = std::string("ucinewgame\nposition fen ") + fen + "\n";
        const std::string whole = Answer(setup + "go nodes 1000000\n");
        ASSERT_NE(whole, "") << fen;
        const std::vector<std::string> lines = InfoDepthLines(whole);
        size_t failed = 0;
        for (size_t i = 0; i + 1 < lines.size() && !failed; i++) {
            const Standing standing = StandingAfter(lines, i);
            const std::vector<std::string> pv = PvOf(lines[i]);
            if (ScoreOf(lines[i]).bound == "upperbound" && standing.exact && !pv.empty() &&
                pv[0] != standing.move &&
                ValueAfter(lines[i + 1], "nodes") - ValueAfter(lines[i], "nodes") >= 400)
                failed = i;
        }
        if (!failed) continue;
        const long long limit =
            (ValueAfter(lines[failed], "nodes") + ValueAfter(lines[failed + 1], "nodes")) / 2;
        const std::string stopped = Answer(setup + "go nodes " + std::to_string(limit) + "\n");
        ASSERT_NE(stopped, "") << fen;
        EXPECT_EQ(Misjudged(fen, stopped), "") << fen << "\n" << stopped;
        const std::vector<std::string> shown = InfoDepthLines(stopped);
        ASSERT_GT(shown.size(), failed) << whole << stopped;
        for (size_t i = 0; i <= failed; i++) {
            ASSERT_EQ(PvOf(shown[i]), PvOf(lines[i])) << "not the same search\n" << whole << stopped;
        }
        const Standing standing = StandingAfter(lines, failed + 1);
        EXPECT_EQ(BestMoveIn(stopped), standing.move) << fen << " go nodes " << limit << "\n" << stopped;
        // A failed window's line is not the last: the played move's exact line is.
        EXPECT_EQ(PvOf(shown.back())[0], standing.move) << stopped;
        if (standing.exact) {
            EXPECT_EQ(ScoreOf(shown.back()).bound, "") << stopped;
            EXPECT_EQ(ScoreOf(shown.back()).value, standing.score) << stopped;
        }
        if (++forced == 3) break;
    }
    EXPECT_GT(forced, 0) << "no position failed low with another candidate and searched again for long";
    Quit();
}

// 7. Under a clock the search is mostly stopped inside an iteration, often
// in a search again. The last line is then still the played move's, and
// exact: a GUI records its score as the move's. Only a window that failed
// high may stand for the move, with its lower bound, when no exact line of
// that move is as deep.
TEST_F(UciGui, UnderAClockTheLastLineIsThePlayedMovesExactLine) {
    std::vector<std::string> fens(std::begin(WindowFens), std::end(WindowFens));
    fens.push_back(StartFen);
    fens.push_back(AfterE4);
    fens.push_back("rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5");
    fens.push_back("8/5pk1/6p1/8/8/6P1/r4PK1/1R6 w - - 0 40");
    for (const std::string& fen : fens) {
        const std::string answer = Answer("position fen " + fen + "\ngo wtime 4000 btime 4000\n");
        ASSERT_NE(answer, "") << fen;
        EXPECT_EQ(Misjudged(fen, answer), "") << fen << "\n" << answer;
        const std::vector<std::string> lines = InfoDepthLines(answer);
        ASSERT_FALSE(lines.empty()) << answer;
        const std::string best = BestMoveIn(answer);
        const Score last = ScoreOf(lines.back());
        EXPECT_EQ(PvOf(lines.back())[0], best) << fen << "\n" << answer;
        EXPECT_NE(last.bound, "upperbound") << fen << "\n" << answer;
        if (last.bound.empty()) continue;
        for (const std::string& line : lines)
            EXPECT_FALSE(ScoreOf(line).bound.empty() && PvOf(line)[0] == best &&
                         ValueAfter(line, "depth") >= ValueAfter(lines.back(), "depth"))
                << "an exact line of " << best << " was found, a bound shown last\n"
                << answer;
    }
    Quit();
}

// The end of input during the wait ends it as "quit" would, after the answer.
TEST_F(UciGui, ClosedInputEndsTheWait) {
    Send(&engine, std::string("position fen ") + MateInOne + "\ngo infinite\n");
    ASSERT_NE(ReadUntil(&engine, "info depth 1 ", SearchTimeout), "");
    EXPECT_EQ(WaitForExit(&engine, SearchTimeout), 0);
    EXPECT_EQ(BestMoveIn(engine.received), "a1a8") << engine.received;
}

}  // namespace
