// search_helpers.cpp - what the helper threads search: their own pattern of
// depths, and the line of the deepest iteration any thread completed, which
// the main thread plays.
#include "options.h"
#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

// Helpers leave out some depths, each in its own pattern (blocks of one to
// four depths searched, then as many left out), so that at any time the
// threads work on different depths and some run ahead of the main thread,
// filling the table for it.
static bool SkipsDepth(int threadIndex, int depth) {
    static constexpr int BlockSize[20] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    static constexpr int BlockPhase[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    const int i = (threadIndex - 1) % 20;
    return (depth + BlockPhase[i]) / BlockSize[i] % 2 != 0;
}

// A helper searches on until the main thread stops, ends nothing and prints
// nothing.
void HelperIterations(SearchThread* helper) {
    const int first = EngineOptions.firstAspirationWindow;
    int alpha = -MateValue, beta = MateValue;
    for (int depth = 1;; depth++) {
        if (SkipsDepth(helper->index, depth)) continue;
        int score = 0;
        if (!SearchOneDepth(helper, depth, 0, &alpha, &beta, &score, nullptr)) return;
        KeepCompletedIteration(helper, depth, score, alpha, beta);
        alpha = score - first;
        beta = score + first;
        if (MateEndsIterations(helper, score)) return;
    }
}

// The main thread plays its last completed iteration's move unless a helper
// completed a deeper one: then the deepest (the best score among equals),
// reported as its own line first. A search stopped by the clock mostly
// stops inside an iteration, whose work is otherwise lost.
void PlayDeepestLine(SearchThread* main) {
    const SearchRun* run = main->run;
    const RootLine* chosen = nullptr;
    int depth = main->completed.depth;
    for (int i = 0; i < run->helperCount; i++) {
        const RootLine* c = &run->helpers[i]->completed;
        if (!c->depth || c->depth < depth) continue;
        // "go depth N" is answered at depth N, as by one thread.
        if (run->limits.hasDepth && c->depth > run->limits.depth) continue;
        const bool better = c->depth > depth || (chosen && c->score > chosen->score);
        if (!better || !IsLegalRootMove(main, c->moves[1])) continue;
        chosen = c;
        depth = c->depth;
    }
    if (!chosen || chosen->moves[1] == main->bestMove) return;
    PlayBestLine(main, chosen);
    NoteReply(main->run, chosen->moves, chosen->length);
    ReportLine(main, chosen->depth, chosen->selDepth, 0, chosen->score, chosen->alpha, chosen->beta,
               chosen->moves[1], chosen->moves, chosen->length);
}
