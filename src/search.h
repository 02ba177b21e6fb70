// search.h - search control (limits, stop flag, input poll) and the search:
// root, alpha-beta and quiescence.
#pragma once

#include <atomic>

#include "types.h"

// ---------------------------------------------------------------------------
// Search control

// What may end the search besides a command, as go read it. Each limit counts
// only when its flag is set, and the first one reached ends the search.
struct SearchLimitSet {
    bool infinite;  // "go infinite": the answer waits for "stop", whatever ends the search
    bool hasDepth, hasNodes, hasTime, hasMate;
    int64_t depth;  // plies: no iteration deeper than this starts
    int64_t nodes;  // node entries
    int64_t time;   // milliseconds after SearchStart
    int64_t mate;   // moves: an iteration that finds a mate this near or nearer
};

// 1 while a search may go on. Every search thread reads it at every node; the
// main thread alone writes it.
extern std::atomic<int> Searching;
extern SearchLimitSet SearchLimits;
extern int StopCommanded;     // a command, or the end of input, ended this search
extern int MateLimitReached;  // an iteration found the mate that "go mate" asked for
extern int64_t SearchStart;   // clock reading in milliseconds at the start
extern int PollCounter;       // node entries since the last poll
extern int InputIsPipe;       // standard input is not a console
// "go ponder": the search runs without a limit until "ponderhit", which puts
// the go line's own limits (PonderedLimits) in force, or "stop".
extern int Pondering;
extern SearchLimitSet PonderedLimits;

// No limit at all: only a command (in the console a key press) ends the search.
inline bool SearchUnlimited() {
    return !SearchLimits.hasDepth && !SearchLimits.hasNodes && !SearchLimits.hasTime && !SearchLimits.hasMate;
}

// Decides once whether standard input is a console or a pipe.
void DetectConsoleInput();
// Nonzero when a line is waiting to be read (UCI mode).
int InputAvailable();
// Called every 10002nd node entry: reads a waiting UCI line, a key press in
// console mode, and tests the time limit.
void PollInput(Position* position);
// Whether a UCI search whose iterations have ended must still wait for a
// command before it answers: an infinite or pondering one, or one with no
// limit but a mate it has not found.
int AnswerMustWait();
// The wait of a UCI search that must not answer yet: reads, logs and runs
// lines as the poll does until one of them (or the end of input) stops it,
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
int AlphaBeta(Position* position, int alpha, int beta, int depth);
int Quiescence(Position* position, int alpha, int beta);
// One iteration over rootMoves; returns the best score, 0 when stopped.
int SearchRoot(Position* position, int alpha, int beta, int depth);
// The same over the root moves from index first on, those ahead of it left
// where they stand (the lines already found when several are reported).
int SearchRootFrom(Position* position, int alpha, int beta, int depth, int first);
// Iterations of growing depth until a limit, a stop or a mate score; leaves
// the move to play in bestMove.
void IterativeDeepening(Position* position);
// A whole search under SearchLimits: the clock and counters, the root moves
// (the onlyCount moves of only when there are any, else every move), the
// iterations, and the move to play in bestMove: a legal move, or 0 when the
// side has none.
void RunSearch(Position* position, const Move* only, int onlyCount);
// Strength levels (UCI_LimitStrength with UCI_Elo below its maximum): whether
// they are in force, the node budget and the margin of a level, and the
// budget put into a search's limits.
bool StrengthLimited();
int64_t StrengthNodes(int elo);
int StrengthMargin(int elo);
void ApplyStrengthLimit(SearchLimitSet* limits);
// The reply expected to bestMove: the second move of its line, or what the
// table holds after it, when that is legal there; 0 otherwise.
Move PonderMove(Position* position);
