// command.cpp - one pass of the command loop.
#include <cstring>

#include "command.h"
#include "output.h"
#include "tavi.h"
#include "uci.h"

// Serves one pass of the command loop: the castling flags are copied for the root and the console
// prompt is shown, then the line is logged, may switch the interface mode, and goes to the UCI or
// the console handler.
void BeginCommandPass(Position* position) {
    position->rootAlreadymoved[0] = position->alreadymoved[0];
    position->rootAlreadymoved[1] = position->alreadymoved[1];
    if (InterfaceMode == ModeConsole) ShowConsolePrompt(position);
}

void HandleCommandLine(Position* position, const char* line) {
    LogOnly(">>%s\n", line);
    const int oldMode = InterfaceMode;
    if (std::strcmp(line, "uci") == 0) {
        AnswerUci();
        InterfaceMode = ModeUci;
    }
    if (std::strcmp(line, "tavi") == 0) {
        InterfaceMode = ModeConsole;
        if (oldMode == ModeUci) return;
    } else {
        if (InterfaceMode != oldMode) return;
        if (InterfaceMode == ModeUci) {
            // A command parked during a search runs once the search is over.
            std::strncpy(PendingCommand, line, LineCapacity);
            PendingCommand[LineCapacity] = '\0';
            // Repeats until PendingCommand is empty, so the handler has to clear or replace the
            // text it was given.
            do HandleUciCommand(position, PendingCommand);
            while (PendingCommand[0] != '\0');
            return;
        }
    }
    HandleConsoleInput(position, line);
}
