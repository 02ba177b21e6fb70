// threads.h - the helper threads of a search. Every helper searches the same
// root on a copy of the position of its own, sharing only the transposition
// table with the others, so that what one stores guides the rest. The main
// thread (the command loop's) polls input, owns every limit and prints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

// Sets the number of threads a search runs on (1 to MaxSearchThreads): the
// helpers are started or ended here and parked between searches. During a
// search the change waits for the search to end.
void SetSearchThreads(int count);
// The helpers there are now (threads - 1, or fewer where the system refused).
int HelperCount();

// Starts every helper on a copy of the root position, its root moves listed.
void StartHelpers(const Position* root);
// Makes the helpers unwind and park; returns once they all have.
void StopHelpers();
// Around a change of what the helpers read (an option set during a search):
// hold parks them, release lets them search on from their roots. Both do
// nothing when no helper is searching.
void HoldHelpers();
void ReleaseHelpers();

// The nodes the helpers of this search have counted, as they last published.
int64_t HelperNodes();
// A helper publishes its count now and then (its threadIndex picks the slot).
void PublishHelperNodes(const Position* helper);

// The stack reserved for each helper.
size_t HelperStackBytes();

// While helpers search, a thread marks the child it is searching in a deep
// enough node; a thread that reaches the same node searches its other moves
// first and comes back to the marked one last, when its result is likely in
// the table. Only the order changes. The keys are hints: a clash costs a
// little order, never a wrong result.
extern bool SearchShared;  // helpers take part in this search
bool SearchedElsewhere(const Position* p, HashKey child);
void MarkSearching(const Position* p, HashKey child);
void UnmarkSearching(const Position* p, HashKey child);
