// tavi.h - the console game driver.
#pragma once

#include "engine.h"

// Search depth of the engine's answers in console games (1 to 9).
extern int ConsoleDepth;

// The board, the check banner and the prompt shown before each console line.
void ShowConsolePrompt(const Position* position);
// A typed line: the person's move, or 0 for a dot command or no move.
Move HandleConsoleLine(Position* position, const char* line);
// The console branch of the command loop for one line.
void HandleConsoleInput(Position* position, const char* line);
// When the game is over: prints the result, sets up a new game, returns 1.
int AnnounceGameEnd(Position* position);
