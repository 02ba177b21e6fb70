// tavi.h - what the console dialect shows: the board diagram, the prompt
// before each line and the game-end announcements (its moves: notation.h).
#pragma once

#include "types.h"

void PrintBoard(const Position* position);
// The board, the check banner and the prompt shown before each console line.
void ShowConsolePrompt(const Position* position);
// When the game is over: prints the result, sets up a new game, returns 1.
int AnnounceGameEnd(Position* position);
