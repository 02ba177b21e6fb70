// search_lines.cpp - several lines at each depth (MultiPV, and the lines a
// weakened engine chooses among).
#include <algorithm>
#include <cstdint>

#include "options.h"
#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

// Moves the root move m to index i, the moves from i on keeping their order
// behind it.
static void MoveRootMoveTo(SearchThread* t, Move m, int i) {
    int j = i;
    while (j < t->rootMoveCount && t->rootMoves[j] != m) j++;
    if (j == t->rootMoveCount) return;
    const int32_t score = t->rootScores[j];
    for (; j > i; j--) {
        t->rootMoves[j] = t->rootMoves[j - 1];
        t->rootScores[j] = t->rootScores[j - 1];
    }
    t->rootMoves[i] = m;
    t->rootScores[i] = score;
}

// At each depth the best root move, then the best of the rest, and so on,
// each with a window of its own that proves its score; then all lines are
// reported, best first.
void IterateLines(SearchThread* main, int lines) {
    SearchRun* run = main->run;
    RootLine* found = run->lines;
    const int first = EngineOptions.firstAspirationWindow;
    int previous[MaxLines] = {};
    // No line of an earlier search may be chosen or shown.
    for (int k = 0; k < lines; k++) found[k].depth = 0;
    run->severalLines = true;
    for (int depth = 1;; depth++) {
        if (run->limits.hasDepth && depth > run->limits.depth) break;
        int i = 0;
        for (; i < lines; i++) {
            int alpha = depth == 1 ? -MateValue : previous[i] - first;
            int beta = depth == 1 ? MateValue : previous[i] + first;
            int score = 0;
            // The first line names the move to play: a stop in a search
            // again of it plays the last depth's best line unless a window
            // fails high.
            if (i == 0) main->standing = found[0];
            if (!SearchOneDepth(main, depth, i, &alpha, &beta, &score, i == 0 ? &main->standing : nullptr))
                break;
            MoveRootMoveTo(main, main->bestMove, i);
            KeepLine(main, &found[i], score, alpha, beta);
            found[i].depth = depth;
            NoteReply(run, found[i].moves, found[i].length);
            // A stop from here on plays this depth's best line.
            PlayBestLine(main, &found[0]);
        }
        if (i < lines) {
            // Stopped inside the depth: the best line of this depth if it
            // was found, shown first, as a GUI takes the last first line it
            // read for the move played; else the last depth's, already shown.
            if (i > 0) {
                PlayBestLine(main, &found[0]);
                ReportRootLine(main, &found[0]);
            } else if (main->standing.depth) {
                PlayBestLine(main, &main->standing);
            }
            break;
        }
        // Best first; the root moves follow the lines' order.
        std::stable_sort(found, found + lines,
                         [](const RootLine& a, const RootLine& b) { return a.score > b.score; });
        for (int k = 0; k < lines; k++) {
            MoveRootMoveTo(main, found[k].moves[1], k);
            main->rootScores[k] = found[k].score;
            previous[k] = found[k].score;
        }
        PlayBestLine(main, &found[0]);
        // The lines asked for, numbered when more than one was asked for.
        const int shown = std::min(lines, run->reportedLines);
        for (int k = 0; k < shown; k++)
            ReportLine(main, depth, found[k].selDepth, run->reportedLines > 1 ? k + 1 : 0, found[k].score,
                       found[k].alpha, found[k].beta, found[k].moves[1], found[k].moves, found[k].length);
        if (IterationsEnd(main, found[0].score)) break;
    }
    run->severalLines = false;
}
