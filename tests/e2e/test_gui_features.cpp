// What analysis GUIs and tournament managers expect beyond the basic
// dialect, through real pipes: several lines (MultiPV), pondering,
// ucinewgame and the strength levels. Every move is judged by
// reference_rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "engine_process.h"
#include "reference_rules.h"
#include "uci_session.h"

namespace {

constexpr const char* MateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// Long enough for a busy machine to answer a command, short enough that a
// hang is seen: no measure of speed.
constexpr int Prompt = 5000;

long long ValueAfter(const std::string& line, const std::string& word) {
    std::istringstream in(line);
    for (std::string w; in >> w;)
        if (w == word && in >> w) return std::atoll(w.c_str());
    return -1;
}

// A line's score in centipawns, mates beyond every centipawn score.
long long ScoreOf(const std::string& line) {
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        if (w != "score") continue;
        std::string kind;
        long long value = 0;
        in >> kind >> value;
        if (kind == "cp") return value;
        return value > 0 ? 100000 - value : -100000 - value;
    }
    return 0;
}

class GuiFeatures : public UciSession {
  protected:
    void Ready() {
        Send(&engine, "isready\n");
        ASSERT_NE(ReadUntil(&engine, "readyok\n", Prompt), "");
    }
};

// k lines per depth, numbered 1..k (one per legal move when there are
// fewer), scores not rising, every pv legal, and bestmove line 1's move.
TEST_F(GuiFeatures, MultiPvReportsTheBestLinesOfEachDepth) {
    StartUci();
    Send(&engine, "setoption name MultiPV value 3\n");
    const char* fens[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        MateInOne,
        "7k/8/5Q2/8/8/8/8/K7 b - - 0 1",  // in check, two legal moves
    };
    for (const char* fen : fens) {
        const size_t legal = ReferenceMoves(fen).size();
        const size_t k = legal < 3 ? legal : 3;
        ASSERT_GT(k, 0u) << fen;
        const std::string answer = Answer(std::string("position fen ") + fen + "\ngo depth 5\n");
        ASSERT_NE(answer, "") << fen;
        std::map<long long, std::vector<std::string>> byDepth;
        for (const std::string& line : Lines(answer))
            if (line.rfind("info depth ", 0) == 0) byDepth[ValueAfter(line, "depth")].push_back(line);
        ASSERT_FALSE(byDepth.empty()) << answer;
        for (const auto& [depth, lines] : byDepth) {
            ASSERT_EQ(lines.size(), k) << fen << " depth " << depth << "\n" << answer;
            for (size_t i = 0; i < lines.size(); i++) {
                EXPECT_EQ(ValueAfter(lines[i], "multipv"), (long long)i + 1) << lines[i];
                if (i > 0) {
                    EXPECT_LE(ScoreOf(lines[i]), ScoreOf(lines[i - 1])) << fen << "\n" << answer;
                }
                const std::vector<std::string> pv = PvOf(lines[i]);
                EXPECT_FALSE(pv.empty()) << lines[i];
                EXPECT_EQ(RefLegalPrefix(fen, pv), int(pv.size())) << lines[i];
            }
        }
        const std::vector<std::string> last = byDepth.rbegin()->second;
        EXPECT_EQ(BestMoveIn(answer), PvOf(last[0])[0]) << answer;
        // The lines are of different moves.
        std::set<std::string> firsts;
        for (const std::string& line : last) firsts.insert(PvOf(line)[0]);
        EXPECT_EQ(firsts.size(), k) << answer;
    }
}

// The first move of the last line 1 printed before bestmove, "" when none:
// what a GUI shows as the engine's choice.
std::string LastFirstLineMove(const std::string& answer) {
    std::string move;
    for (const std::string& line : Lines(answer)) {
        if (line.rfind("info depth ", 0) != 0 || line.find(" pv ") == std::string::npos) continue;
        const long long number = ValueAfter(line, "multipv");
        if (number == 1 || number == -1) move = PvOf(line)[0];
    }
    return move;
}

// A search that a limit stops inside a depth plays the line it showed last
// as line 1, with one line, several, and with a weakened engine choosing
// among its lines. The smallest limits stop the first iteration before any
// line is shown (the third position's can take more than 20,000 nodes):
// the played move's line is shown all the same.
TEST_F(GuiFeatures, TheMovePlayedIsTheLastFirstLineShown) {
    StartUci();
    const char* positions[] = {
        "startpos moves e2e4",
        "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9",
        "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    };
    struct Setting {
        int lines;
        int elo;  // 0: full strength
    };
    const Setting settings[] = {{1, 0}, {2, 0}, {3, 0}, {1, 1200}, {2, 1400}};
    const char* limits[] = {"nodes 1",      "nodes 1000",   "nodes 20000", "nodes 100000",
                            "nodes 250000", "movetime 300", "movetime 700"};
    for (const Setting& setting : settings) {
        Send(&engine, "setoption name MultiPV value " + std::to_string(setting.lines) + "\n");
        Send(&engine, std::string("setoption name UCI_LimitStrength value ") +
                          (setting.elo ? "true" : "false") + "\n");
        if (setting.elo) Send(&engine, "setoption name UCI_Elo value " + std::to_string(setting.elo) + "\n");
        for (const char* position : positions) {
            for (const char* limit : limits) {
                const std::string answer =
                    Answer(std::string("ucinewgame\nposition ") + position + "\ngo " + limit + "\n");
                ASSERT_NE(answer, "") << position << " " << limit;
                const std::string shown = LastFirstLineMove(answer);
                EXPECT_NE(shown, "") << answer;
                EXPECT_EQ(BestMoveIn(answer), shown) << "MultiPV " << setting.lines << " Elo " << setting.elo
                                                     << " " << position << " go " << limit << "\n"
                                                     << answer;
            }
        }
    }
}

// Each line's score is that of a search of its move alone (searchmoves),
// from a cleared table, at the same depth. Not always: the lines after the
// first are searched with what the first left in the table, entries deeper
// than the move alone would have had, and a table-driven search can then
// score a move otherwise. The best line must agree; of the six others, two
// may differ, and are shown.
TEST_F(GuiFeatures, EachLineScoresAsItsMoveSearchedAlone) {
    StartUci();
    const char* quiet[] = {
        "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9",
        "4k3/pp3ppp/2n1b3/8/8/2N1B3/PP3PPP/4K3 w - - 0 20",
    };
    int compared = 0;
    std::string differences;
    for (const char* fen : quiet) {
        Send(&engine, "setoption name MultiPV value 3\nsetoption name Clear Hash\n");
        const std::string answer = Answer(std::string("position fen ") + fen + "\ngo depth 4\n");
        std::vector<std::string> last;
        for (const std::string& line : Lines(answer))
            if (line.rfind("info depth 4 ", 0) == 0) last.push_back(line);
        ASSERT_EQ(last.size(), 3u) << answer;
        Send(&engine, "setoption name MultiPV value 1\n");
        for (const std::string& line : last) {
            const std::string move = PvOf(line)[0];
            Send(&engine, "setoption name Clear Hash\n");
            const std::string alone =
                Answer(std::string("position fen ") + fen + "\ngo depth 4 searchmoves " + move + "\n");
            std::string final;
            for (const std::string& l : Lines(alone))
                if (l.rfind("info depth 4 ", 0) == 0) final = l;
            ASSERT_NE(final, "") << alone;
            if (ValueAfter(line, "multipv") == 1) {
                EXPECT_EQ(ScoreOf(final), ScoreOf(line)) << fen << "\n" << line << "\n" << final;
            } else if (ScoreOf(final) != ScoreOf(line)) {
                differences += fen + std::string("\n") + line + "\n" + final + "\n";
            }
            compared++;
        }
    }
    EXPECT_EQ(compared, 9);
    EXPECT_LE(Count(differences, "multipv"), 2) << differences;
    if (!differences.empty())
        std::printf("lines that differ from their move searched alone:\n%s", differences.c_str());
}

// No bestmove while pondering, mate found or not; ponderhit brings the go
// line's clock, stop answers at once; the ponder move is legal after the
// bestmove.
TEST_F(GuiFeatures, PonderingAnswersOnlyAfterPonderhitOrStop) {
    StartUci();
    Send(&engine, "setoption name Ponder value true\n");
    Ready();
    // A mate in one is found at once, and still no answer comes.
    Send(&engine, std::string("position fen ") + MateInOne + "\ngo ponder wtime 4000 btime 4000\n");
    EXPECT_EQ(Count(ReadFor(&engine, 400), "bestmove"), 0);
    Send(&engine, "ponderhit\n");
    std::string answer = ReadAnswer();
    EXPECT_EQ(BestMoveIn(answer), "a1a8");

    // A search ended by ponderhit within its share of the clock (a fortieth
    // of 4 s), not running on as the pondering did.
    Send(&engine, "position startpos moves e2e4\ngo ponder wtime 4000 btime 4000\n");
    const std::string pondering = ReadFor(&engine, 700);
    EXPECT_EQ(Count(pondering, "bestmove"), 0);
    Send(&engine, "ponderhit\n");
    answer = ReadUntil(&engine, "bestmove ", 2000);
    ASSERT_NE(answer, "") << "no answer in 2 s after ponderhit with a share of 100 ms";
    answer += ReadUntil(&engine, "\n", Prompt);
    const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const std::string best = BestMoveIn(answer);
    ASSERT_TRUE(ReferenceMoves(afterE4).count(best)) << answer;
    const std::string reply = PonderMoveIn(answer);
    ASSERT_NE(reply, "") << "a middlegame line has a reply: " << answer << "\nwhile pondering:\n"
                         << pondering;
    EXPECT_TRUE(ReferenceMoves(afterE4, best).count(reply)) << answer;

    // stop answers a pondering search at once.
    Send(&engine, "position startpos\ngo ponder wtime 60000 btime 60000\n");
    EXPECT_EQ(Count(ReadFor(&engine, 300), "bestmove"), 0);
    Send(&engine, "stop\n");
    answer = ReadUntil(&engine, "bestmove ", Prompt);
    EXPECT_NE(answer, "");
    Ready();
}

// A search of one ply has a line of one move and leaves the reply in no
// table entry: the engine still names a legal reply, so that a GUI playing
// fast games ponders. With no reply at all (a mate) it names none.
TEST_F(GuiFeatures, EveryAnswerWithAReplyNamesOneToPonder) {
    StartUci();
    Send(&engine, "setoption name Ponder value true\n");
    const struct {
        const char* fen;
        const char* go;
    } cases[] = {
        {StartFen, "go depth 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "go depth 1"},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "go depth 1"},
        {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "go depth 1"},  // one legal move, and one reply to it
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "go nodes 1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "go depth 2"},
    };
    for (const auto& c : cases) {
        const std::string answer = Answer(std::string("position fen ") + c.fen + "\n" + c.go + "\n");
        const std::string best = BestMoveIn(answer);
        ASSERT_TRUE(ReferenceMoves(c.fen).count(best)) << c.fen << "\n" << answer;
        const std::string reply = PonderMoveIn(answer);
        EXPECT_TRUE(ReferenceMoves(c.fen, best).count(reply)) << c.fen << " " << c.go << "\n" << answer;
    }
    // Mate in one: the mated side has no reply to name.
    const std::string mate = Answer(std::string("position fen ") + MateInOne + "\ngo depth 1\n");
    EXPECT_EQ(BestMoveIn(mate), "a1a8");
    EXPECT_EQ(PonderMoveIn(mate), "") << mate;
}

// After ucinewgame a search prints what it printed as the engine's first,
// times aside. One process: the hash keys are drawn anew at every start.
TEST_F(GuiFeatures, UcinewgameLeavesNothingOfTheGameBefore) {
    const auto withoutTimes = [](const std::string& text) {
        return std::regex_replace(text, std::regex(" (time|nps) [0-9]+"), "");
    };
    const std::string search = "position startpos moves d2d4 d7d5\ngo depth 6\n";
    StartUci();
    const std::string fresh = Answer(search);
    ASSERT_NE(fresh, "");
    // A game of its own, then the new game.
    Answer("position startpos moves e2e4 c7c5 g1f3\ngo depth 7\n");
    Answer("position startpos moves d2d4 d7d5 c2c4\ngo depth 6\n");
    const std::string unchanged = Answer(search);
    Send(&engine, "ucinewgame\nisready\n");
    ASSERT_NE(ReadUntil(&engine, "readyok\n", Prompt), "");
    EXPECT_EQ(withoutTimes(Answer(search)), withoutTimes(fresh));
    EXPECT_NE(withoutTimes(unchanged), withoutTimes(fresh)) << "without ucinewgame the table speaks";
}

// A weakened engine plays legal moves, and two games from one opening differ.
TEST_F(GuiFeatures, StrengthLevelsPlayLegalAndVariedGames) {
    StartUci();
    Send(&engine, "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000\n");
    std::vector<std::string> games[2];
    for (auto& game : games) {
        Send(&engine, "ucinewgame\n");
        std::string moves;
        for (int ply = 0; ply < 16; ply++) {
            const std::string answer =
                Answer("position startpos moves" + moves + "\ngo wtime 5000 btime 5000 winc 50 binc 50\n");
            const std::string best = BestMoveIn(answer);
            ASSERT_TRUE(ReferenceMoves(StartFen, moves).count(best)) << "after" << moves << "\n" << answer;
            game.push_back(best);
            moves += " " + best;
            if (ReferenceMoves(StartFen, moves).empty()) break;
        }
    }
    EXPECT_NE(games[0], games[1]);
}

}  // namespace
