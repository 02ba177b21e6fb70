// uci.cpp - the UCI dialect: the identity and options, and the command handler.
#include <cstring>

#include "eval.h"
#include "output.h"
#include "search.h"
#include "uci.h"

void AnswerUci() {
    PrintOut("\n");
    PrintOut("id name Marolith QV\n");
    PrintOut("id author Arvid Lomkes\n");
    PrintOut("option name Hash type spin default 32 min 8 max 512\n");
    PrintOut("option name FirstAspirationWindow type spin default %d min 0 max 250\n",
             EngineOptions.firstAspirationWindow);
    PrintOut("option name SecondAspirationWindow type spin default %d min 0 max 250\n",
             EngineOptions.secondAspirationWindow);
    PrintOut("option name KingSafetyCare1 type spin default %d min 0 max 200\n", EngineOptions.kingSafetyCare1);
    PrintOut("option name KingSafetyCare2 type spin default %d min 0 max 200\n", EngineOptions.kingSafetyCare2);
    PrintOut("option name KingSafetyUpperLimit type spin default %d min 0 max 1500\n",
             EngineOptions.kingSafetyUpperLimit);
    PrintOut("option name Clear Hash type button\n");
    PrintOut("uciok\n");
    std::fflush(stdout);
}

void HandleUciCommand(Position* position, const char* text) {
    (void)position;
    static char line[LineCapacity + 1];
    std::strncpy(line, text, LineCapacity);
    line[LineCapacity] = '\0';
    PendingCommand[0] = '\0';

    if (std::strcmp(line, "isready") == 0) {
        PrintOut("readyok\n");
        return;
    }
    if (std::strcmp(line, "quit") == 0) {
        KeepRunning = 0;
        return;
    }
}
