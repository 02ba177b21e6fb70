// Chess960 through real pipes, with UCI_Chess960 on as a GUI sets it:
// castling read and written as the king taking its own rook, the FEN forms
// and their checks, and a whole game of the engine against itself, every
// move judged by the reference rules and the game's end by them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "engine_process.h"
#include "reference_rules.h"
#include "uci_session.h"

namespace {

class Chess960Uci : public UciSession {
  protected:
    void SetUp() override {
        StartUci();
        Send(&engine, "setoption name UCI_Chess960 value true\nisready\n");
        ASSERT_NE(ReadUntil(&engine, "readyok\n"), "");
    }

    // What the engine prints up to readyok after the lines.
    std::string Said(const std::string& lines) {
        Send(&engine, lines + "isready\n");
        return ReadUntil(&engine, "readyok\n");
    }
};

// Each castling case, written by the engine when it is the one move it may
// search, and read back as a move of the game.
TEST_F(Chess960Uci, CastlingIsTheKingTakingItsRook) {
    const struct {
        const char* fen;
        const char* castling;
    } cases[] = {
        {"r4k1r/pppppppp/8/8/8/8/PPPPPPPP/RNQ2K1R w HAha - 0 1", "f1h1"},  // king crosses the rook's target
        {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1"},                         // king already on its target
        {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1"},                        // side by side: they swap
        {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1"},                        // rook already on its target
        {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1"},                         // rook crosses the king's target
        {"rk6/8/8/8/8/8/8/4K3 b a - 0 1", "b8a8"},
        {"n1bb1rkr/qpnppppp/2p5/p7/P1P5/5P2/1P1PPRPP/NQBBN1KR w Hhf - 1 9", "g1h1"},
    };
    for (const auto& c : cases) {
        const std::set<std::string> legal = ReferenceMoves(c.fen, "", true);
        ASSERT_EQ(legal.count(c.castling), 1u) << c.fen;
        const std::string written =
            Answer(std::string("position fen ") + c.fen + "\ngo depth 3 searchmoves " + c.castling + "\n");
        EXPECT_EQ(BestMoveIn(written), c.castling) << c.fen << "\n" << written;
        for (const std::string& line : Lines(written))
            if (line.find(" pv ") != std::string::npos) {
                EXPECT_EQ(PvOf(line)[0], c.castling) << line;
            }
        // Read as a game move: the position after it is the reference's.
        const std::string read =
            Answer(std::string("position fen ") + c.fen + " moves " + c.castling + "\ngo depth 2\n");
        EXPECT_EQ(read.find("erroneous"), std::string::npos) << c.fen << "\n" << read;
        const std::set<std::string> replies = ReferenceMoves(c.fen, c.castling, true);
        const std::string reply = BestMoveIn(read);
        EXPECT_TRUE(replies.empty() ? reply == "0000" : replies.count(reply) == 1u) << c.fen << ": " << reply;
    }
    // The standard spelling is no castling here: e1g1 is no king step.
    EXPECT_NE(Said("position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1\n").find("erroneous move"),
              std::string::npos);
}

// Both FEN forms name the same position: the same search, node for node.
// A right without its rook is dropped with the report of standard chess.
TEST_F(Chess960Uci, FenFormsAndTheirChecks) {
    const struct {
        const char* shredder;
        const char* xfen;
    } pairs[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9"},
        {"1r2k2r/8/8/8/8/8/8/1R2K1RR w Gb - 0 1", "1r2k2r/8/8/8/8/8/8/1R2K1RR w Gq - 0 1"},
    };
    for (const auto& pair : pairs) {
        std::string answers[2];
        for (int i = 0; i < 2; i++) {
            const std::string fen = i == 0 ? pair.shredder : pair.xfen;
            answers[i] = Answer("ucinewgame\nposition fen " + fen + "\ngo depth 5\n");
            EXPECT_EQ(answers[i].find("Error"), std::string::npos) << answers[i];
        }
        const std::vector<std::string> a = Lines(answers[0]), b = Lines(answers[1]);
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); k++) {
            // The same lines but for the time and speed figures.
            const auto strip = [](const std::string& line) {
                return line.substr(0, std::min(line.find(" time "), line.find(" nps ")));
            };
            EXPECT_EQ(strip(a[k]), strip(b[k]));
        }
    }
    // The G right is the inner rook's: castling with it is possible, with h1's not.
    const std::string inner =
        Answer("position fen 1r2k2r/8/8/8/8/8/8/1R2K1RR w Gb - 0 1\ngo depth 2 searchmoves e1g1\n");
    EXPECT_EQ(BestMoveIn(inner), "e1g1");
    const std::string dropped = Said("position fen 4k3/8/8/8/8/8/8/R3K3 w HA - 0 1\n");
    EXPECT_NE(dropped.find("castling right without king and rook at home dropped!"), std::string::npos)
        << dropped;
    EXPECT_EQ(BestMoveIn(Answer("go depth 2 searchmoves e1a1\n")), "e1a1");
    // With the option off again, everything is standard chess: f1h1 is refused.
    Send(&engine, "setoption name UCI_Chess960 value false\n");
    EXPECT_NE(Said("position fen r4k1r/pppppppp/8/8/8/8/PPPPPPPP/RNQ2K1R w HAha - 0 1 moves f1h1\n")
                  .find("erroneous move"),
              std::string::npos);
}

// No pawns, rooks or queens, and at most one knight or bishop, or bishops
// only, all on squares of one colour: no mate is possible.
bool DeadPosition(const RefPosition& p) {
    int minors = 0;
    std::set<int> bishopColours;
    for (int s = 0; s < 64; s++) {
        const char piece = char(p.board[s] | 0x20);
        if (piece == 'p' || piece == 'r' || piece == 'q') return false;
        if (piece == 'n' || piece == 'b') minors++;
        if (piece == 'b') bishopColours.insert((s % 8 + s / 8) % 2);
    }
    bool onlyBishops = true;
    for (int s = 0; s < 64; s++) onlyBishops = onlyBishops && char(p.board[s] | 0x20) != 'n';
    return minors <= 1 || (onlyBishops && bishopColours.size() == 1);
}

// A game from a Chess960 start position, white searching deeper than black,
// to its end by the rules: mate, stalemate, threefold repetition, fifty
// moves or no mating material, each decided here by the reference rules.
TEST_F(Chess960Uci, AGameAgainstItselfToItsEnd) {
    const std::string start = "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1";
    RefPosition p;
    ASSERT_TRUE(RefSetFen(&p, start, true));
    std::string moves;
    std::map<std::string, int> seen;
    std::string end;
    int castlings = 0, plies = 0;
    for (; plies < 1200; plies++) {
        const std::string fen = RefFen(p);
        const std::string key = fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1));
        const std::vector<std::string> legal = RefLegalMoves(p);
        const std::string answer = Answer("position fen " + start + (moves.empty() ? "" : " moves" + moves) +
                                          (p.toMove == RefWhite ? "\ngo depth 4\n" : "\ngo depth 2\n"));
        const std::string best = BestMoveIn(answer);
        if (legal.empty()) {
            EXPECT_EQ(best, "0000");
            end = RefInCheck(p, p.toMove) ? "checkmate" : "stalemate";
            break;
        }
        ASSERT_NE(std::find(legal.begin(), legal.end(), best), legal.end())
            << "illegal bestmove " << best << " in " << fen << "\n"
            << answer;
        if (++seen[key] >= 3)
            end = "threefold repetition";
        else if (p.halfmoveClock >= 100)
            end = "fifty moves";
        else if (DeadPosition(p))
            end = "no mating material";
        if (!end.empty()) break;
        const char king = p.toMove == RefWhite ? 'K' : 'k', rook = p.toMove == RefWhite ? 'R' : 'r';
        const int from = (best[1] - '1') * 8 + (best[0] - 'a'), to = (best[3] - '1') * 8 + (best[2] - 'a');
        castlings += p.board[from] == king && p.board[to] == rook;
        ASSERT_TRUE(RefPlayMove(&p, best));
        moves += " " + best;
    }
    std::printf("Chess960 game: %s after %d plies, %d castlings\n", end.c_str(), plies, castlings);
    EXPECT_FALSE(end.empty()) << "no end after 1200 plies:" << moves;
}

}  // namespace
