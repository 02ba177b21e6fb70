// search_run.cpp - a whole search: the run's start, the root moves, the
// iterations on the main thread and the helpers, and the move to play.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "board/rules.h"
#include "options.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/search_work.h"
#include "search/threads.h"
#include "types.h"

// A weakened engine searches this many lines to choose among.
constexpr int StrengthLines = 4;

SearchResult RunSearch(Position* p, const Move* only, int onlyCount, const SearchReporter* reporter) {
    SearchThread* t = BindMainThread(p);
    SearchRun* run = t->run;
    // Start: clock, counters, the castling rights the evaluation compares
    // with, and the root moves.
    run->start = SearchClock();
    run->reporter = reporter;
    // Only this search's findings may end a console game, never a status
    // left by an earlier search or set-up.
    t->rootStatus = StatusRunning;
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
    t->bestMove = 0;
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
    if (!IsLegalRootMove(t, t->bestMove)) t->bestMove = fallback;
    ShowPlayedLine(t);
    // The helpers' records are read no more: they may now be ended.
    run->helperCount = 0;
    ReleaseHelperRecords();
    // Nothing more is reported: a node searched on its own later says nothing.
    run->reporter = nullptr;

    // An infinite search answers only when told to: when its iterations
    // ended by themselves (a mate, the depth cap, no legal move), it waits
    // for the command. So does a search with no limit but "mate" that has not
    // found its mate.
    if (InterfaceMode == ModeUci && !run->stopCommanded && AnswerMustWait()) AwaitStop();
    SearchResult result = {t->bestMove, 0, t->rootStatus};
    if (InterfaceMode == ModeUci && EngineOptions.ponder) result.ponder = PonderMove(t);
    run->pondering = 0;
    return result;
}
