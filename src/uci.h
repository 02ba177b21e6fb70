// uci.h - the engine's side of the Universal Chess Interface.
#pragma once

#include "types.h"

// 1 while the engine runs: cleared by "quit", by the end of input during a
// search, and by the console's ".q".
extern int KeepRunning;
// A UCI line parked during a search: the command loop runs it once the
// search has unwound.
extern char PendingCommand[LineCapacity + 1];

// The identity and option block answered to "uci".
void AnswerUci();
// Handles one UCI line (also from inside a search, through the input poll
// and HandleUciLineDuringSearch).
void HandleUciCommand(Position* position, const char* text);
// Starts a search with the limit read from the arguments (the text after
// "go "), then answers "bestmove" in UCI mode. The move found is bestMove,
// always a legal move of the position, or 0 when it has none.
void HandleGo(Position* position, const char* arguments);
// A line that arrived during a search, read by its poll: logged as such and
// handed to HandleUciCommand; the end of input (null) ends the engine.
void HandleUciLineDuringSearch(Position* position, const char* line);
