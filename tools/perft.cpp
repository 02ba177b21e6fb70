// perft - counts the leaf nodes of the legal move tree of a position, the way
// the search walks it: GenerateAP, GenerateN, DoMove, IsAttacked, UndoMove.
// Usage: perft [--divide] DEPTH [FEN]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bitboard.h"
#include "notation.h"
#include "perft.h"
#include "rules.h"
#include "types.h"

int main(int argc, char** argv) {
    bool divide = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--divide") == 0) {
        divide = true;
        arg++;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: perft [--divide] DEPTH [FEN]\n");
        return 2;
    }
    const int depth = std::atoi(argv[arg++]);
    std::string fen = arg < argc ? argv[arg] : "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

    SeedRandom(1);
    static Position position;
    InitBoardTables();
    InitHashKeys();
    NewGame(&position);
    ParseFen(&position, fen.data());

    const auto start = std::chrono::steady_clock::now();
    uint64_t nodes = 0;
    if (divide && depth > 0) {
        Move moves[MaxMoves];
        const int count = GenerateLegal(&position, moves);
        for (int i = 0; i < count; i++) {
            MoveBackup backup;
            DoMove(&position, moves[i], &backup);
            FlipSide(&position);
            position.ply++;
            const uint64_t below = Perft(&position, depth - 1);
            position.ply--;
            FlipSide(&position);
            UndoMove(&position, &backup);
            char text[6];
            MoveToUci(moves[i], text);
            std::printf("%s %llu\n", text, (unsigned long long)below);
            nodes += below;
        }
    } else {
        nodes = Perft(&position, depth);
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    const unsigned long long nps = ms > 0 ? (unsigned long long)(nodes * 1000 / uint64_t(ms)) : 0;
    std::printf("nodes %llu time %lld nps %llu\n", (unsigned long long)nodes, (long long)ms, nps);
    return 0;
}
