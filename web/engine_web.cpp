// engine_web.cpp - the engine's entry in the page's worker. Instead of the
// command loop of main.cpp, the worker hands over one line at a time and the
// engine answers through its standard output, which the worker turns into
// messages line by line. Everything else is the engine as it is.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "board/rules.h"
#include "platform/output.h"
#include "protocol/command.h"
#include "types.h"

static Position* EnginePosition = nullptr;

extern "C" {

// Start-up as main() does it, but without the log: a page has no working
// folder to keep main.out in.
EMSCRIPTEN_KEEPALIVE int WebStart(unsigned seed) {
    SeedRandom(seed);
    EnginePosition = static_cast<Position*>(std::malloc(sizeof(Position)));
    if (!EnginePosition) return 0;
    InitTables(EnginePosition);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    PrintOut("Marolith Chess Engine(QV)\nTAVI Interface initialized.\n\n");
    return 1;
}

// One pass of the command loop with this line; returns 0 once the line was
// "quit" (or ".q").
EMSCRIPTEN_KEEPALIVE int WebCommand(const char* line) {
    BeginCommandPass(EnginePosition);
    HandleCommandLine(EnginePosition, line);
    return KeepRunning;
}
}
