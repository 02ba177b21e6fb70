// main.cpp - program entry and the command loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command.h"
#include "hash.h"
#include "output.h"
#include "platform.h"
#include "rules.h"
#include "threads.h"
#include "types.h"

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

int main() {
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
