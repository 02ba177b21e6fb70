// uci.h - the engine's side of the Universal Chess Interface.
#pragma once

#include "search/search.h"  // SearchResult
#include "types.h"

// 1 while the engine runs: cleared by "quit", by the end of input during a
// search, and by the console's ".q".
extern int KeepRunning;

// What a search says in the UCI dialect.
extern const SearchReporter UciReporter;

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
// "go "), then answers "bestmove" in UCI mode; returns what the search found.
SearchResult HandleGo(Position* position, const char* arguments);
