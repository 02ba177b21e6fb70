// main.cpp - program entry and the command loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/rules.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "protocol/command.h"
#include "search/hash.h"
#include "search/threads.h"
#include "types.h"
#include "version.h"

// Sets the engine up, then handles one command line after another until KeepRunning is cleared or
// the input ends, and releases everything in order.
static char LineBuffer[LineCapacity + 1];

// The hash keys are drawn from the time in seconds, so that they differ
// from run to run; MAROLITH_QV_SEED (a whole number) gives the seed instead.
// Two processes then search alike to the node, which a review split over
// many processes needs to give the same output as one.
static uint32_t StartSeed() {
    const char* text = std::getenv("MAROLITH_QV_SEED");
    if (text && *text) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        if (*end == '\0') return uint32_t(value);
    }
    return PlatformTimeSeconds();
}

static const char Usage[] =
    "usage: %s [--help | --version]\n"
    "A chess engine that reads one command a line on standard input. It starts\n"
    "in its console dialect, for play in the terminal; a chess GUI sends \"uci\"\n"
    "first and is answered in the Universal Chess Interface.\n"
    "  --help     this text\n"
    "  --version  the version, then the program ends\n";

// A GUI starts the engine without arguments; a person asking what it is gets
// the answer and no console. Returns the exit status, or -1 to run.
static int HandleArguments(int argc, char** argv) {
    if (argc < 2) return -1;
    const char* name = argv[0] && argv[0][0] ? argv[0] : "engine";
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
        std::printf("Marolith QV %s\n", EngineVersion);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(Usage, name);
        return 0;
    }
    std::fprintf(stderr, "%s: unexpected argument %s\n", name, argv[1]);
    std::fprintf(stderr, Usage, name);
    return 2;
}

int main(int argc, char** argv) {
    const int status = HandleArguments(argc, argv);
    if (status >= 0) return status;
    std::memset(LineBuffer, 0, sizeof LineBuffer);
    SeedRandom(StartSeed());

    Position* position = static_cast<Position*>(std::malloc(sizeof(Position)));
    if (!position) {
        ReportError("main", 0, "Not enough memory!");
        return 1;
    }
    InitTables(position);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!OpenEngineLog("main.out")) PrintOut("main.out cannot be opened: running without a log.\n");
    PrintOut("Marolith Chess Engine(QV)\nTAVI Interface initialized.\n\n");

    while (KeepRunning) {
        BeginCommandPass(position);
        if (ReadLine(LineBuffer) < 0) break;  // end of input ends the engine as "quit" does
        HandleCommandLine(position, LineBuffer);
    }
    CloseEngineLog();
    SetSearchThreads(1);
    FreeHashTable();
    std::free(position);
    return 0;
}
