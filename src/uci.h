// uci.h - the engine's side of the Universal Chess Interface.
#pragma once

#include "types.h"

// 1 while the engine runs: cleared by "quit", by the end of input during a
// search, and by the console's ".q".
extern int KeepRunning;

// The identity and option block answered to "uci".
void AnswerUci();
// "readyok", also at once during a search.
void AnswerReady();
// Carries out a whole "setoption name ..." line, also during a search.
void ApplyOptionLine(const char* line);
// Handles one UCI line between searches: the command loop's, or one that a
// search parked.
void HandleUciCommand(Position* position, const char* line);
// Starts a search with the limit read from the arguments (the text after
// "go "), then answers "bestmove" in UCI mode. The move found is bestMove,
// always a legal move of the position, or 0 when it has none.
void HandleGo(Position* position, const char* arguments);
