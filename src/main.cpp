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

static char LineBuffer[LineCapacity + 1];

int main() {
    std::memset(LineBuffer, 0, sizeof LineBuffer);
    SeedRandom(PlatformTimeSeconds());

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
