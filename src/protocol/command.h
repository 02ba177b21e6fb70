// command.h - one pass of the command loop: what is shown before a line is
// read, and how the line is routed to the UCI or the console dialect. The
// program entry reads the lines; tests and the fuzz target feed them here.
#pragma once

#include "protocol/uci.h"  // the run flag the loop reads
#include "types.h"

// Everything built at start-up, in order: the board and evaluation tables,
// the console or pipe test and what a search does with a line it reads, the
// transposition table, the keys, a new game.
void InitTables(Position* position);

// The castling rights the evaluation compares with, and in console mode the
// board and the prompt.
void BeginCommandPass(Position* position);
// Logs the line and hands it to the dialect it belongs to; "uci" and "tavi"
// switch between them.
void HandleCommandLine(Position* position, const char* line);
