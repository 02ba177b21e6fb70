// perft - counts the leaf nodes of the legal move tree of a position, the way
// the search walks it: GenerateAP, GenerateN, DoMove, IsAttacked, UndoMove.
// Usage: perft [--divide] [--chess960] DEPTH [FEN]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arguments.h"
#include "board/bitboard.h"
#include "board/notation.h"
#include "board/perft.h"
#include "board/rules.h"
#include "platform/output.h"
#include "types.h"

namespace {

const char Usage[] =
    "usage: perft [--divide] [--chess960] DEPTH [FEN]\n"
    "Counts the leaves of the legal move tree of FEN (default: the start position)\n"
    "DEPTH plies deep, with the engine's own move generators, and prints\n"
    "  nodes N time MS nps NPS\n"
    "  --divide  first one line per legal move: the move and the leaves below it\n"
    "  --chess960  reads the FEN's castling as X-FEN or Shredder-FEN (HAha) and\n"
    "            writes castling as the king taking its rook (e1h1)\n"
    "  --help    this text\n"
    "FEN may be one quoted argument or its fields as separate arguments. A FEN\n"
    "that is refused is reported on standard error, with exit status 1.\n"
    "Example: perft --divide 4 \"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\"\n";

}  // namespace

int main(int argc, char** argv) {
    bool divide = false;
    int arg = 1;
    // Options come before DEPTH; after it a lone "-" is a field of the FEN.
    for (; arg < argc && argv[arg][0] == '-'; arg++) {
        if (std::strcmp(argv[arg], "--divide") == 0) {
            divide = true;
        } else if (std::strcmp(argv[arg], "--chess960") == 0) {
            // Set while the options are read, thus before ParseFen reads the castling field and
            // MoveToUci writes any move.
            Chess960Mode = 1;
        } else if (std::strcmp(argv[arg], "--help") == 0 || std::strcmp(argv[arg], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "perft: unknown option %s\n%s", argv[arg], Usage);
            return 2;
        }
    }
    // A negative depth does not get this far: its leading "-" makes it an unknown option above.
    // With no DEPTH at all, the usage is printed alone.
    if (arg >= argc || !IsDecimal(argv[arg])) {
        if (arg < argc) std::fprintf(stderr, "perft: DEPTH must be a number, not %s\n", argv[arg]);
        std::fputs(Usage, stderr);
        return 2;
    }
    // Moves arg on to the first word of the FEN, if there is one.
    const int depth = std::atoi(argv[arg++]);
    std::string fen = arg < argc ? argv[arg++] : "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    // Unquoted fields are joined again with single spaces; a quoted FEN is one argument and leaves
    // nothing to add.
    for (; arg < argc; arg++) fen += std::string(" ") + argv[arg];

    SeedRandom(1);
    static Position position;
    InitBoardTables();
    InitHashKeys();
    NewGame(&position);
    // A refused FEN is said on standard error, and no count is given: the
    // start position's would be taken for the FEN's.
    InterfaceMode = ModeQuiet;
    bool accepted = false;
    ParseFen(&position, fen.data(), &accepted);
    // Status 1 tells a refused FEN from a wrong command line, which gives 2.
    if (!accepted) return 1;

    const auto start = std::chrono::steady_clock::now();
    uint64_t nodes = 0;
    // Depth 0 has no moves to divide by and would pass -1 down, so it goes to the plain count.
    if (divide && depth > 0) {
        Move moves[MaxMoves];
        const int count = GenerateLegal(&position, moves);
        for (int i = 0; i < count; i++) {
            // DoMove fills the backup and UndoMove restores from it, so each move has its own.
            MoveBackup backup;
            DoMove(&position, moves[i], &backup);
            // DoMove leaves the side to move as it is, so the flip and the ply are done here. They
            // are taken back in the reverse order below, and the next move starts from the root
            // position again.
            FlipSide(&position);
            position.ply++;
            // From the start position, --divide 2 prints 20 lines of 20 leaves each, and the total
            // is 400.
            const uint64_t below = Perft(&position, depth - 1);
            position.ply--;
            FlipSide(&position);
            UndoMove(&position, &backup);
            // Room for the longest move, a promotion such as e7e8q, and the closing null.
            char text[6];
            // Called after the undo, so the position given is the one the move is played from.
            MoveToUci(&position, moves[i], text);
            std::printf("%s %llu\n", text, (unsigned long long)below);
            nodes += below;
        }
    } else {
        nodes = Perft(&position, depth);
    }
    // With --divide this time includes the printing of the lines.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // A count that takes less than a millisecond reports 0 instead of dividing by zero. Otherwise
    // 4865609 nodes in 250 ms give 19462436.
    const unsigned long long nps = ms > 0 ? (unsigned long long)(nodes * 1000 / uint64_t(ms)) : 0;
    std::printf("nodes %llu time %lld nps %llu\n", (unsigned long long)nodes, (long long)ms, nps);
    return 0;
}
