// main.cpp - program entry and the command loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "output.h"
#include "platform.h"
#include "tavi.h"
#include "uci.h"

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
        position->rootAlreadymoved[0] = position->alreadymoved[0];
        position->rootAlreadymoved[1] = position->alreadymoved[1];
        if (InterfaceMode == ModeConsole) ShowConsolePrompt(position);
        if (ReadLine(LineBuffer) < 0) break;  // end of input ends the engine as "quit" does
        LogOnly(">>%s\n", LineBuffer);

        const int oldMode = InterfaceMode;
        if (std::strcmp(LineBuffer, "uci") == 0) {
            AnswerUci();
            InterfaceMode = ModeUci;
        }
        if (std::strcmp(LineBuffer, "tavi") == 0) {
            InterfaceMode = ModeConsole;
            if (oldMode == ModeUci) continue;
        } else {
            if (InterfaceMode != oldMode) continue;
            if (InterfaceMode == ModeUci) {
                std::strcpy(PendingCommand, LineBuffer);
                do HandleUciCommand(position, PendingCommand);
                while (PendingCommand[0] != '\0');
                continue;
            }
        }
        HandleConsoleInput(position, LineBuffer);
    }
    CloseEngineLog();
    std::free(position);
    return 0;
}
