// evalbench - evaluations per second of Evaluate (report off) over a fixed
// set of middlegame positions. Usage: evalbench [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "arguments.h"
#include "board/bitboard.h"
#include "board/notation.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "types.h"

namespace {
// Middlegames of every shape: castled both ways, open and closed centres,
// heavy pieces on open files, imbalanced material.
const char* const BenchFens[] = {
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "1k1r3r/ppp1qpp1/2nbbn1p/4p3/2B1P3/2N1BN1P/PP2QPP1/3R1RK1 w - - 0 14",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8",
    "2rq1rk1/pb2bppp/1pn1pn2/3p4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 b - - 0 12",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NPP2/1BN1B3/PPP1Q1PP/2KR3R w - - 0 12",
    "2kr3r/ppp2ppp/2n1bn2/2bqp3/8/2NP1NP1/PP2PPBP/R1BQ1RK1 w - - 0 10",
    "r4rk1/pp3ppp/2n1b3/q1pp4/3P4/P1PBPN2/2Q2PPP/R4RK1 b - - 0 15",
    "3r1rk1/p4ppp/1qp1bn2/2b1p3/4P3/1BN2Q2/PPP3PP/R1B2R1K w - - 0 17",
    "r1b2rk1/2q1bppp/p2p1n2/npp1p3/3PP3/2P2N1P/PPBN1PP1/R1BQR1K1 w - - 0 12",
    "rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ - 0 11",
    "r2qr1k1/1p1nbppp/p1pp1n2/4p3/P2PP1b1/2N1BN2/1PP1BPPP/R2Q1RK1 w - - 0 11",
};

// One round covers the twelve positions, so the default comes to 2,400,000 timed evaluations.
constexpr int DefaultRounds = 200000;

const char Usage[] =
    "usage: evalbench [ROUNDS]\n"
    "Evaluates a fixed set of middlegame positions ROUNDS times over (default\n"
    "200000) and prints\n"
    "  positions N, rounds R, signature S\n"
    "  evaluations E in T s: V evaluations per second (X ns each)\n"
    "The signature, the sum of the scores of one round, changes only when the\n"
    "evaluation does.\n";

}  // namespace

int main(int argc, char** argv) {
    const char* number;
    const int status = ReadOptionalNumber(argc, argv, "evalbench", Usage, &number);
    if (status >= 0) return status;
    const int rounds = number ? std::atoi(number) : DefaultRounds;
    // A compile-time constant, because it sizes the static array below; a FEN added to the list is
    // counted by itself.
    constexpr int count = int(sizeof BenchFens / sizeof BenchFens[0]);

    // The seed is a fixed number and is set before the tables and keys are made, so that runs can
    // be compared.
    SeedRandom(1);
    InitBoardTables();
    InitEvalTables();
    InitHashKeys();
    // The positions are all parsed here, ahead of the clock, so the timed loop does nothing but
    // evaluate.
    static Position positions[count];
    for (int i = 0; i < count; i++) {
        char text[128];
        // ParseFen is handed a writable copy, not the string literal itself.
        std::snprintf(text, sizeof text, "%s", BenchFens[i]);
        NewGame(&positions[i]);
        ParseFen(&positions[i], text);
        // No search runs here, so each position stands as its own root: the root's record is made
        // equal to the current one for both sides.
        positions[i].rootAlreadymoved[White] = positions[i].alreadymoved[White];
        positions[i].rootAlreadymoved[Black] = positions[i].alreadymoved[Black];
    }

    // The sum keeps the calls from being optimised away and doubles as a
    // signature of the evaluation over the set.
    long long signature = 0;
    // This untimed round gives the sum that the timed rounds are checked against at the end.
    for (int i = 0; i < count; i++) signature += Evaluate(&positions[i], 0);

    long long total = 0;
    const auto start = std::chrono::steady_clock::now();
    // The positions are the inner loop, so the same one is not evaluated twice in a row.
    for (int r = 0; r < rounds; r++)
        for (int i = 0; i < count; i++) total += Evaluate(&positions[i], 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Converted before multiplying: 200,000,000 rounds of 12 would overflow an int.
    const double evaluations = double(rounds) * count;
    std::printf("positions %d, rounds %d, signature %lld\n", count, rounds, signature);
    // For example, 2,400,000 evaluations in 1.2 s print as 2000000 per second and 500.0 ns each.
    std::printf("evaluations %.0f in %.3f s: %.0f evaluations per second (%.1f ns each)\n", evaluations,
                seconds, evaluations / seconds, seconds * 1e9 / evaluations);
    // Each round must add up to the signature. Exit status 1 means that some score changed between
    // calls on the same position.
    return total == signature * rounds ? 0 : 1;
}
