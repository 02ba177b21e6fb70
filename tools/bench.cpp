// bench - fixed-depth searches over a fixed set of positions, with fixed keys
// and a cleared table for each: the node total is a signature of what the
// search and the evaluation do, and the time of the searches alone (not the
// set-up nor the clearing of the table) gives the speed.
// Usage: bench [DEPTH]; the last line reads "signature N nodes N time MS nps NPS".
#include <chrono>
#include <cstdio>
#include <string>

#include "arguments.h"
#include "board/bitboard.h"
#include "board/notation.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "options.h"
#include "platform/output.h"
#include "protocol/uci.h"
#include "search/hash.h"
#include "search/search.h"
#include "types.h"

namespace {

constexpr int DefaultDepth = 5;
constexpr int MaxDepth = 30;
constexpr uint32_t BenchSeed = 20261221;

// Openings, middlegames with both castlings and opposite castling, endings of
// every kind, promotions, en passant, checks, a mate, a stalemate and a
// fifty-move counter near its end.
const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4",
    "rnbqkbnr/pp3ppp/4p3/2ppP3/3P4/8/PPP2PPP/RNBQKBNR w KQkq c6 0 4",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9",
    "r2qr1k1/1p1bbppp/p1np1n2/4p3/4P3/1NN1BP2/PPPQ2PP/2KR1B1R w - - 4 12",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/2KR1B1R b - - 4 9",
    "2r2rk1/pp3ppp/2q5/3p4/3P4/2Q5/PP3PPP/2R2RK1 w - - 0 20",
    "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - 0 8",
    "2kr3r/ppp2ppp/2n5/8/8/2N5/PPP2PPP/2KR3R w - - 0 15",
    "4k3/pp3ppp/2n1b3/8/8/2N1B3/PP3PPP/4K3 w - - 0 20",
    "rnbqk1nr/pppp1ppp/8/4p3/1b1P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 3",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/r4PK1/1R6 w - - 0 40",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "8/8/8/8/8/2k5/1p6/3K2Q1 w - - 0 1",
    "8/4kp2/6p1/3B4/8/5K2/5P2/6b1 w - - 0 1",
    "8/5p2/3k4/8/2n3P1/8/3N1K2/8 w - - 0 1",
    "8/P6k/8/8/8/8/6pK/8 w - - 0 1",
    "8/1P6/8/8/8/8/3k4/K7 w - - 0 1",
    "8/6pk/8/8/8/8/5QPK/3q4 w - - 0 50",
    "4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1",
    "8/8/4k3/8/8/3K4/8/R7 w - - 98 120",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2Q2/PPP3PP/2KR1B1R w - - 0 13",
    "3r2k1/pp3pp1/2p4p/8/4P3/1P3N2/P4PPP/3R2K1 b - - 0 25",
};

const char Usage[] =
    "usage: bench [DEPTH]\n"
    "Searches a fixed set of positions to DEPTH plies (default 5, at most 30), each\n"
    "with the same hash keys and a cleared table, and prints one line per position\n"
    "(number, best move, nodes searched, FEN), then\n"
    "  signature N nodes N time MS nps NPS\n"
    "The signature is the total of the nodes: it changes only when what the search\n"
    "or the evaluation does changes (the tests check it at depth 5). The time is that\n"
    "of the searches alone.\n";

}  // namespace

int main(int argc, char** argv) {
    const char* number;
    const int status = ReadOptionalNumber(argc, argv, "bench", Usage, &number);
    if (status >= 0) return status;
    // Saturated, so that a depth of many digits is refused too.
    const int64_t asked = number ? ReadDecimal(number, 0, int64_t(MaxDepth) + 1) : DefaultDepth;
    if (asked < 1 || asked > MaxDepth) {
        std::fprintf(stderr, "bench: DEPTH must be from 1 to %d, not %s\n%s", MaxDepth, number, Usage);
        return 2;
    }
    const int depth = int(asked);

    SeedRandom(BenchSeed);
    InitBoardTables();
    InitEvalTables();
    InitHashKeys();
    ResizeHashTable(EngineOptions.hash);
    // The block comes from the system unmapped; its pages are mapped here, as
    // an engine that has searched before has them, not in the first search.
    TouchHashPages();
    InterfaceMode = ModeQuiet;  // no reports, and no input is polled
    static Position position;
    const std::string go = "depth " + std::to_string(depth);

    int64_t total = 0;
    std::chrono::steady_clock::duration searching{};
    int index = 0;
    for (const char* fen : Positions) {
        NewGame(&position);
        std::string text = fen;
        ParseFen(&position, text.data());
        ClearHash();
        const auto start = std::chrono::steady_clock::now();
        const SearchResult found = HandleGo(&position, go.c_str());
        searching += std::chrono::steady_clock::now() - start;
        char move[8] = "0000";
        if (found.move) MoveToUci(found.move, move);
        std::printf("%2d %-5s %12lld  %s\n", ++index, move, (long long)MainThread.nodes, fen);
        total += MainThread.nodes;
    }
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(searching).count();
    const long long nps = ms > 0 ? (long long)(total * 1000 / ms) : 0;
    std::printf("signature %lld nodes %lld time %lld nps %lld\n", (long long)total, (long long)total, ms,
                nps);
    return 0;
}
