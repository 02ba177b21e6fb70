// tavi.h - the console game driver.
#pragma once

#include "engine.h"

// The board, the check banner and the prompt shown before each console line.
void ShowConsolePrompt(const Position* position);
// The console branch of the command loop for one line.
void HandleConsoleInput(Position* position, const char* line);
