// uci.h - the engine's side of the Universal Chess Interface.
#pragma once

#include "types.h"

// The identity and option block answered to "uci".
void AnswerUci();
// Handles one UCI line (also from inside a search, through the input poll).
void HandleUciCommand(Position* position, const char* text);
// Starts a search with the limit read from the arguments (the text after
// "go "), then answers "bestmove" in UCI mode. The move found is bestMove,
// always a legal move of the position, or 0 when it has none.
void HandleGo(Position* position, const char* arguments);
// Reads one line that arrived during a search, logs it as such and hands it
// to HandleUciCommand; the end of input stops the search and the engine.
void TakeUciCommandDuringSearch(Position* position);
