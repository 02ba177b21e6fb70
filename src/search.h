// search.h - the search as the command layer sees it: the records of one
// search (each thread's own, and the run the main thread owns), search
// control (limits, stop flag, input poll), the search itself and the
// strength levels.
#pragma once

#include <atomic>

#include "types.h"

struct PawnCache;

// ---------------------------------------------------------------------------
// Records

// What may end the search besides a command, as go read it. Each limit counts
// only when its flag is set, and the first one reached ends the search.
struct SearchLimitSet {
    bool infinite;  // "go infinite": the answer waits for "stop", whatever ends the search
    bool hasDepth, hasNodes, hasTime, hasMate;
    int64_t depth;  // plies: no iteration deeper than this starts
    int64_t nodes;  // node entries
    int64_t time;   // milliseconds after the run's start
    int64_t mate;   // moves: an iteration that finds a mate this near or nearer
};

// A root move's line as one depth left it: the lines a search of several
// reports, and each thread's deepest completed iteration.
struct RootLine {
    Move moves[PlyCapacity];  // [1] the root move
    int length;
    int score;
    int alpha, beta;  // the window the score was found in
    int selDepth;
    int depth;  // 0: not found in this search
};

constexpr int MaxLines = 64;  // the MultiPV option's maximum

struct SearchRun;

// What one search thread owns. The main thread and every helper have one of
// the same kind; the main thread's alone has a run.
struct SearchThread {
    Position* position;  // the root it searches: the command loop's, or a helper's copy
    SearchRun* run;      // the main thread's run; null for a helper
    int64_t nodes;       // 64-bit so that a long analysis never wraps
    int32_t index;       // 0 the main thread, 1 and up the helpers
    int32_t selDepth;    // the deepest ply that reached an evaluation in this iteration
    PawnCache* pawnCache;
    Move killer1[PlyCapacity];
    Move killer2[PlyCapacity];
    Move pv[PlyCapacity];
    int32_t pvLength;
    int32_t rootMoveCount;
    Move rootMoves[MaxMoves];
    int32_t rootScores[MaxMoves];
    // The deepest iteration of this search that ended inside its window
    // (depth 0: none yet), written by the thread alone and read by the main
    // thread once the helpers have parked.
    RootLine completed;
    // The main thread's line to play while a depth is searched again after
    // its window failed, and the best line of an iteration a stop cut short
    // (moves[1] 0: it had none).
    RootLine standing;
    RootLine partial;
    // A helper's nodes as it last told the main thread.
    std::atomic<int64_t> shownNodes;
};

// A root move's expected reply, kept from a line that went past it.
struct KnownReply {
    Move root, reply;
};

// What only the main thread does in a search: the poll, the limits, the
// printing, the lines of a search of several, the ponder replies and the
// helpers' node sum.
struct SearchRun {
    SearchLimitSet limits;
    // "go ponder": the search runs without a limit until "ponderhit", which
    // puts the go line's own limits (ponderedLimits) in force, or "stop".
    int pondering;
    SearchLimitSet ponderedLimits;
    int stopCommanded;     // a command, or the end of input, ended this search
    int mateLimitReached;  // an iteration found the mate that "go mate" asked for
    int64_t start;         // clock reading in milliseconds at the start
    int pollCounter;       // node entries since the last poll
    // The helpers of this search and their nodes as last summed, for the
    // node limit.
    int helperCount;
    SearchThread* helpers[MaxSearchThreads];
    int64_t helperNodesSeen;
    // The lines a GUI asked for (MultiPV), and those this search reports
    // after each depth: 0 when it reports as a search of one line does.
    int reportedLines;
    int lineCount;
    bool severalLines;  // set while the iterations report several lines at once
    RootLine lines[MaxLines];
    // The last line a GUI takes for the move played (with several lines,
    // the last first line: the others follow it in each depth's block): its
    // move and whether its score is exact.
    bool shownAny;
    Move shownMove;
    bool shownExact;
    // Each root move's reply in the last line of the main thread that went
    // past it.
    int knownReplyCount;
    KnownReply knownReplies[MaxMoves];
};

// The main thread's records. RunSearch binds the thread to the position it
// searches; so does BindMainThread, for a node searched on its own. A
// position new to the thread, or set up by NewGame since it was last
// searched, finds the thread's record as a fresh engine's.
extern SearchRun MainRun;
extern SearchThread MainThread;
SearchThread* BindMainThread(Position* position);

// ---------------------------------------------------------------------------
// Search control

// 1 while a search may go on. Every search thread reads it at every node; the
// main thread alone writes it.
extern std::atomic<int> Searching;

// No limit at all: only a command (in the console a key press) ends the search.
inline bool SearchUnlimited(const SearchLimitSet* limits) {
    return !limits->hasDepth && !limits->hasNodes && !limits->hasTime && !limits->hasMate;
}

// What the poll does with a UCI line it read during a search, set by the
// command layer at start-up: the line (null at the end of input, after the
// search has been stopped) and the position searched. Without one, lines wait
// for the command loop.
using SearchLineHandler = void (*)(Position* position, const char* line);
void SetSearchLineHandler(SearchLineHandler handler);
// A command, or the end of input, ends the search.
void StopSearchByCommand();

// Decides once whether standard input is a console or a pipe.
void DetectConsoleInput();
// Nonzero when a line is waiting to be read (UCI mode).
int InputAvailable();
// Whether a UCI search whose iterations have ended must still wait for a
// command before it answers: an infinite or pondering one, or one with no
// limit but a mate it has not found.
int AnswerMustWait();
// The wait of a UCI search that must not answer yet: reads lines and hands
// them on as the poll does until one of them (or the end of input) stops it,
// or "ponderhit" brings limits that need no wait.
void AwaitStop(Position* position);
// "ponderhit": the pondering search goes on as the go line asked.
void PonderHit();
// Milliseconds since start-up (the search clock).
int64_t SearchClock();
// The moves to the mate that such a score stands for: N when the side to
// move mates in N, -N when it is mated in N, 0 when it is mated already.
int MateMoves(int score);

// ---------------------------------------------------------------------------
// The search. Scores are seen from the side to move of the node returning
// them; MateValue - ply is a win found at that ply.

// The search polls input and the clock on every (PollInterval + 1)-th node
// entry, counting alpha-beta and quiescence entries alike.
constexpr int PollInterval = 10001;

// AlphaBeta and Quiescence are entered right after the caller's DoMove, with
// the side to move still the mover's; the caller negates the result.
int AlphaBeta(SearchThread* thread, int alpha, int beta, int depth);
int Quiescence(SearchThread* thread, int alpha, int beta);
// One iteration over the thread's root moves; returns the best score, 0 when
// stopped.
int SearchRoot(SearchThread* thread, int alpha, int beta, int depth);
// A whole search of the position under MainRun.limits on the main thread and
// the helpers: the clock and counters, the root moves (the onlyCount moves of
// only when there are any, else every move), the iterations, and the move to
// play in bestMove: a legal move, or 0 when the side has none.
void RunSearch(Position* position, const Move* only, int onlyCount);
// The reply expected to the position's bestMove after RunSearch: the second
// move of its line, or what the table holds after it, when that is legal
// there; 0 otherwise.
Move PonderMove(Position* position);

// Strength levels (UCI_LimitStrength with UCI_Elo below its maximum): whether
// they are in force, the node budget and the margin of a level, and the
// budget put into a search's limits.
bool StrengthLimited();
int64_t StrengthNodes(int elo);
int StrengthMargin(int elo);
void ApplyStrengthLimit(SearchLimitSet* limits);
// The weakened engine's choice among lines: the lines within margin of the
// score of the line of best (the move to play), each weighted by what is
// left of the margin plus one, drawn with the generator whose state is
// given. Returns the index of the line chosen, or -1 when none may be (a mate
// in sight, no line within the margin).
int ChooseWeightedLine(const RootLine* lines, int count, Move best, int margin, uint64_t* state);
// The generator's next number (splitmix64).
uint64_t NextRandom(uint64_t* state);
