// command.cpp - one pass of the command loop.
#include <cstring>

#include "board/bitboard.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "options.h"
#include "platform/output.h"
#include "protocol/command.h"
#include "protocol/console.h"
#include "protocol/tavi.h"
#include "protocol/uci.h"
#include "search/hash.h"
#include "search/search.h"
#include "types.h"

// What a UCI search hands on of the lines it reads.
static constexpr SearchInputHooks UciInputHooks = {AnswerReady, ApplyOptionLine};

void InitTables(Position* position) {
    InitBoardTables();
    InitEvalTables();
    DetectConsoleInput();
    // Passed by address, which stays valid for the whole run because UciInputHooks has static
    // storage.
    SetSearchInputHooks(&UciInputHooks);
    ResizeHashTable(EngineOptions.hash);
    InitHashKeys();
    NewGame(position);
}

void BeginCommandPass(Position* position) {
    // Copied before the line is handled, so changes the command makes to alreadymoved do not reach
    // the root copy until the next pass.
    position->rootAlreadymoved[0] = position->alreadymoved[0];
    position->rootAlreadymoved[1] = position->alreadymoved[1];
    if (InterfaceMode == ModeConsole) ShowConsolePrompt(position);
}

void HandleCommandLine(Position* position, const char* line) {
    LogOnly(">>%s\n", line);
    // Kept so that the tests below can tell a line that switched the dialect from one that arrived
    // in it.
    const int oldMode = InterfaceMode;
    if (std::strcmp(line, "uci") == 0) {
        AnswerUci();
        InterfaceMode = ModeUci;
    }
    if (std::strcmp(line, "tavi") == 0) {
        InterfaceMode = ModeConsole;
        // Coming from UCI, the word only switches; typed in console mode, it goes on to
        // HandleConsoleInput like other input.
        if (oldMode == ModeUci) return;
    } else {
        // Only "uci" can have changed the mode here, and AnswerUci has already replied to it.
        if (InterfaceMode != oldMode) return;
        if (InterfaceMode == ModeUci) {
            HandleUciCommand(position, line);
            // A command parked during a search runs once the search is over.
            char parked[LineCapacity + 1];
            while (TakeParkedLine(parked)) HandleUciCommand(position, parked);
            return;
        }
    }
    HandleConsoleInput(position, line);
}
