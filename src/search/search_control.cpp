// search_control.cpp - search control: the stop flag, the main thread's
// records, the input poll with its sorting of the lines it reads, and the
// wait of a search that must not answer yet.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "eval/eval.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

std::atomic<int> Searching{0};
SearchRun MainRun = {};
SearchThread MainThread;

SearchInbox Inbox = {};

namespace {
int InputIsPipe = 0;  // standard input is not a console
const SearchInputHooks* InputHooks = nullptr;

// The words the poll knows, whole lines or a line's beginning; the first
// that fits decides.
struct SearchLineRule {
    const char* text;
    bool prefix;  // the line begins with text; else it is text alone
    SearchLineAction action;
};
constexpr SearchLineRule SearchLineRules[] = {
    {"isready", false, LineAsksReady},
    {"stop", false, LineStops},
    {"ponderhit", false, LinePonderHits},
    {"quit", false, LineIsParked},
    {"setoption name ", true, LineSetsOption},
    {"go", false, LineIsParked},
    {"go ", true, LineIsParked},
    {"position ", true, LineIsParked},
    {"ucinewgame", false, LineIsParked},
};

// Reads the waiting line and does what its word asks. Nothing here touches
// the position: the search stands below its root.
void TakeWaitingLine() {
    char line[LineCapacity + 1];
    if (ReadLine(line) < 0) {
        StopSearchByCommand();
        Inbox.inputEnded = true;
        return;
    }
    LogOnly(">>%s(interrupted)\n", line);
    switch (SortSearchLine(line)) {
        case LineStops: StopSearchByCommand(); break;
        case LinePonderHits: PonderHit(); break;
        case LineAsksReady: InputHooks->answerReady(); break;
        case LineSetsOption: InputHooks->setOption(line); break;
        case LineIsParked:
            StopSearchByCommand();
            std::strcpy(Inbox.parked, line);
            break;
        case LineIsDropped: break;
    }
}
}  // namespace

SearchLineAction SortSearchLine(const char* line) {
    for (const SearchLineRule& rule : SearchLineRules) {
        const size_t length = std::strlen(rule.text);
        if (std::strncmp(line, rule.text, length) == 0 && (rule.prefix || line[length] == '\0'))
            return rule.action;
    }
    return LineIsDropped;
}

void SetSearchInputHooks(const SearchInputHooks* hooks) { InputHooks = hooks; }

bool TakeParkedLine(char* line) {
    if (Inbox.parked[0] == '\0') return false;
    std::strcpy(line, Inbox.parked);
    Inbox.parked[0] = '\0';
    return true;
}

// What a search leaves in a thread's record for the next one to read.
static void ForgetLastSearch(SearchThread* t) {
    t->nodes = 0;
    t->selDepth = 0;
    std::memset(t->killer1, 0, sizeof t->killer1);
    std::memset(t->killer2, 0, sizeof t->killer2);
    std::memset(t->pv, 0, sizeof t->pv);
    t->pvLength = 0;
    t->rootMoveCount = 0;
    std::memset(t->rootMoves, 0, sizeof t->rootMoves);
    std::memset(t->rootScores, 0, sizeof t->rootScores);
}

SearchThread* BindMainThread(Position* position) {
    if (MainThread.position != position || !position->searched) ForgetLastSearch(&MainThread);
    position->searched = 1;
    MainThread.position = position;
    MainThread.run = &MainRun;
    MainThread.index = 0;
    MainThread.pawnCache = AttachPawnTable(0);
    return &MainThread;
}

void StopSearchByCommand() {
    Searching = 0;
    MainRun.stopCommanded = 1;
}

void DetectConsoleInput() { InputIsPipe = PlatformDetectInput(); }

int64_t SearchClock() { return PlatformMilliseconds(); }

int MateMoves(int score) {
    // The mated side scores ply - MateValue at the ply where it has no move;
    // the root is ply 1, so a mate in N moves is found at ply 2N.
    return score > 0 ? (MateValue - score + 1) / 2 : -(MateValue + score) / 2;
}

int InputAvailable() {
    // Several commands can arrive in one write: those already in our buffer
    // count, or the pipe would look empty while "stop" waits behind "isready".
    if (BufferedLineAvailable()) return 1;
    return PlatformInputWaiting();
}

int AnswerMustWait() {
    const SearchLimitSet& limits = MainRun.limits;
    const bool limited = limits.hasDepth || limits.hasNodes || limits.hasTime;
    return MainRun.pondering || limits.infinite || (!limited && !MainRun.mateLimitReached);
}

void AwaitStop() {
    // The iterations may have cleared the flag (the depth cap, no legal
    // move); the commands must still meet a search that is on.
    Searching = 1;
    while (Searching && AnswerMustWait() && InputHooks) TakeWaitingLine();
}

void PonderHit() {
    if (!MainRun.pondering) return;
    MainRun.pondering = 0;
    // The limits of the go line from now on; its time counts from here.
    MainRun.limits = MainRun.ponderedLimits;
    if (MainRun.limits.hasTime) MainRun.limits.time += SearchClock() - MainRun.start;
}

void PollInput(SearchThread* main) {
    // A stopped search may still enter nodes while it unwinds (a re-search,
    // a node in check); a command read then would run under them.
    if (!Searching) return;
    SearchRun* run = main->run;
    if (InterfaceMode == ModeUci && InputHooks && InputAvailable()) TakeWaitingLine();
    if (InterfaceMode == ModeConsole) {
        if (PlatformKeyPressed()) {
            PlatformReadKey();
            Searching = 0;
        } else if (InputIsPipe && SearchUnlimited(&run->limits) && InputAvailable()) {
            // No key can be pressed on a pipe: the next line, or the end of
            // the input, ends an analysis. The line is left for the command loop.
            Searching = 0;
        }
    }
    if (run->limits.hasTime && SearchClock() - run->start >= run->limits.time) Searching = 0;
}

int64_t HelperNodes(const SearchRun* run) {
    int64_t total = 0;
    for (int i = 0; i < run->helperCount; i++)
        total += run->helpers[i]->shownNodes.load(std::memory_order_relaxed);
    return total;
}
