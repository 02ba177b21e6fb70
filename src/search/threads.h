// threads.h - the helper threads of a search. Every helper searches the same
// root on a copy of the position of its own, sharing only the transposition
// table with the others, so that what one stores guides the rest. The main
// thread (the command loop's) polls input, owns every limit and prints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

struct SearchThread;

// Sets the number of threads a search runs on (1 to MaxSearchThreads): the
// helpers are started or ended here and parked between searches. During a
// search the change waits for the search to end.
void SetSearchThreads(int count);

// Starts every helper on a copy of the main thread's root and what it knows
// (its root moves listed); lists their records in helpers and returns how
// many there are.
int StartHelpers(const SearchThread* main, SearchThread** helpers);
// Makes the helpers unwind and park; returns once they all have. Their
// records stay as they are until ReleaseHelperRecords, which applies a
// change of their number made during the search.
void StopHelpers();
void ReleaseHelperRecords();
// Around a change of what the helpers read (an option set during a search):
// hold parks them, release lets them search on from their roots. Both do
// nothing when no helper is searching.
void HoldHelpers();
void ReleaseHelpers();

// The stack reserved for each helper.
size_t HelperStackBytes();
