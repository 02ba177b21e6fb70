// search_run.cpp - a whole search: the run's start, the root moves, the
// iterations on the main thread and the helpers, and the move to play.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "options.h"
#include "output.h"
#include "platform.h"
#include "rules.h"
#include "search.h"
#include "search_work.h"
#include "threads.h"
#include "types.h"

// A weakened engine searches this many lines to choose among.
constexpr int StrengthLines = 4;

void RunSearch(Position* p, const Move* only, int onlyCount) {
    SearchThread* t = BindMainThread(p);
    SearchRun* run = t->run;
    // Start: clock, counters, the castling rights the evaluation compares
    // with, and the root moves.
    run->start = SearchClock();
    // Only this search's findings may end a console game, never a status
    // left by an earlier search or set-up.
    p->gameStatus = StatusRunning;
    t->nodes = 0;
    Searching = 1;
    run->stopCommanded = 0;
    run->mateLimitReached = 0;
    p->rootAlreadymoved[0] = p->alreadymoved[0];
    p->rootAlreadymoved[1] = p->alreadymoved[1];
    if (onlyCount > 0) {
        std::memcpy(t->rootMoves, only, sizeof(Move) * size_t(onlyCount));
        t->rootMoveCount = onlyCount;
    } else {
        t->rootMoveCount = GenerateN(p, t->rootMoves, GenerateAP(p, t->rootMoves, 0));
    }

    // What to play if no iteration completes: the first legal move, never a
    // move left from an earlier search.
    Move fallback = 0;
    int legalCount = 0;
    for (int i = 0; i < t->rootMoveCount; i++) {
        if (!IsLegalRootMove(t, t->rootMoves[i])) continue;
        if (!fallback) fallback = t->rootMoves[i];
        legalCount++;
    }
    // Several lines for a GUI that asks for them, one per legal move at most;
    // a weakened engine searches a few to choose among.
    const int asked = InterfaceMode == ModeUci ? EngineOptions.multiPv : 1;
    const int lines = StrengthLimited() ? std::max(asked, StrengthLines) : asked;
    run->reportedLines = asked;
    run->lineCount = lines > 1 && legalCount > 0 ? std::min({lines, legalCount, MaxLines}) : 0;
    p->bestMove = 0;
    // Nor does a report show the line of an earlier search or position.
    t->pvLength = 0;
    run->helperNodesSeen = 0;
    ForgetReplies(run);
    t->completed.depth = 0;
    t->standing.depth = 0;
    t->partial.depth = 0;
    run->shownAny = false;

    // The iterations, the helpers' beside the main thread's; in the console a
    // key press may end them. An option may change the number of helpers
    // once the search has ended.
    run->helperCount = StartHelpers(t, run->helpers);
    if (InterfaceMode == ModeConsole) PlatformBeginKeyWatch();
    if (run->lineCount > 0)
        IterateLines(t, run->lineCount);
    else
        IterativeDeepening(t);
    if (InterfaceMode == ModeConsole) PlatformEndKeyWatch();
    StopHelpers();
    // The console shows the main thread's iterations as they end and plays
    // the line it showed.
    if (run->helperCount > 0 && InterfaceMode == ModeUci && run->lineCount == 0) PlayDeepestLine(t);
    if (StrengthLimited() && run->lineCount > 1) ChooseWeakerLine(t, run->lines, run->lineCount);
    if (!IsLegalRootMove(t, p->bestMove)) p->bestMove = fallback;
    ShowPlayedLine(t);
    // The helpers' records are read no more: they may now be ended.
    run->helperCount = 0;
    ReleaseHelperRecords();
}
