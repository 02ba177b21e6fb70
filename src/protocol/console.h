// console.h - the console game driver: a typed line is a dot command or the
// person's move, which the engine then answers with a move of its own.
#pragma once

#include "types.h"

// Search depth of the engine's answers in console games (1 to 9).
extern int ConsoleDepth;

// A typed line: the person's move, or 0 for a dot command or no move.
Move HandleConsoleLine(Position* position, const char* line);
// The console branch of the command loop for one line.
void HandleConsoleInput(Position* position, const char* line);
