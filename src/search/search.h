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
struct SearchReporter;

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
    // What the iterations found at the root: the move to play, and the
    // status (StatusRunning, a mate score either way, a stalemate).
    Move bestMove;
    int32_t rootStatus;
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
    // Where this search's reports go (null: nowhere).
    const SearchReporter* reporter;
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
// What a search says. It states facts through the reporter the protocol
// layer hands to RunSearch, one for each dialect, which writes them in its
// words; an event the reporter has no function for is not told.

// A line as a GUI's "info" line carries it.
struct ReportedLine {
    int depth, selDepth;
    int multipv;             // the line's number among several, 0 in a search of one line
    bool scored;             // false: stopped before any score was found
    int score, alpha, beta;  // a score on or outside the window is a bound
    int64_t time, nodes, nps;
    const Position* root;  // the position the moves start from
    const Move* moves;     // moves[1..length], each legal where it stands
    int length;
};

// A root move that became the best of its iteration.
struct ReportedBest {
    const Position* root;
    const Move* line;  // line[1..walkLength]: the move and the table's line after it
    int walkLength;
    int score;
    int index;  // its place among the root moves, from 0
    int depth;
    int pvLength;  // the length of the thread's line when it was found
    int64_t nps;
};

// An iteration of a search of one line that ran to its end.
struct ReportedIteration {
    const Position* root;
    int depth;
    int score;
    int walkLength;  // of the best move's line
    Move best;
    int64_t nodes, nps;
};

struct SearchReporter {
    void (*iterationBegins)(int depth);
    // The current move as it becomes the best, and the line it brings.
    void (*currentMove)(const ReportedBest* best);
    void (*newBestLine)(const ReportedBest* best);
    // A line of the search: an iteration's, each of several lines (MultiPV),
    // the line chosen.
    void (*line)(const ReportedLine* line);
    void (*iterationEnded)(const ReportedIteration* iteration);
    // A stop cut an iteration short.
    void (*searchStopped)();
    // A line reached the deepest ply a node may have.
    void (*plyLimitReached)(int64_t nodes);
};

// ---------------------------------------------------------------------------
// Search control

// 1 while a search may go on. Every search thread reads it at every node; the
// main thread alone writes it.
extern std::atomic<int> Searching;

// No limit at all: only a command (in the console a key press) ends the search.
inline bool SearchUnlimited(const SearchLimitSet* limits) {
    return !limits->hasDepth && !limits->hasNodes && !limits->hasTime && !limits->hasMate;
}

// What the search reads while it runs. The poll sorts each UCI line it reads
// by its first word: "stop" and "ponderhit" act on the search, "isready" and
// "setoption" go at once to the protocol layer's hooks below, and "quit",
// "go", "position" and "ucinewgame" are kept in the inbox, the search stopped,
// for the command loop to run once the search has returned. Any other line is
// dropped, as the command handler drops it.
enum SearchLineAction : int {
    LineStops,
    LinePonderHits,
    LineAsksReady,
    LineSetsOption,
    LineIsParked,
    LineIsDropped
};
SearchLineAction SortSearchLine(const char* line);

// What the poll hands to the protocol layer, set by it at start-up. Without
// hooks, lines wait for the command loop.
struct SearchInputHooks {
    void (*answerReady)();                // "isready"
    void (*setOption)(const char* line);  // "setoption ...", the whole line
};
void SetSearchInputHooks(const SearchInputHooks* hooks);

// What a search leaves for the command loop: at most one parked line, and
// whether the input ended under it (nobody can send "stop" or "quit" any more,
// so the engine ends as "quit" ends it).
struct SearchInbox {
    char parked[LineCapacity + 1];  // empty when nothing waits
    bool inputEnded;
};
extern SearchInbox Inbox;
// Copies the parked line into line (LineCapacity + 1 bytes) and empties the
// inbox's slot; false when nothing was parked.
bool TakeParkedLine(char* line);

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
// The wait of a UCI search that must not answer yet: reads lines and sorts
// them as the poll does until one of them (or the end of input) stops it, or
// "ponderhit" brings limits that need no wait.
void AwaitStop();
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
// What a search hands back; it writes no answer into the position.
struct SearchResult {
    Move move;    // the move to play: a legal move, or 0 when the side has none
    Move ponder;  // the reply expected to it (UCI, with the Ponder option), or 0
    int status;   // GameStatus: StatusRunning, or the mate or stalemate found at the root
};

// A whole search of the position under MainRun.limits on the main thread and
// the helpers: the clock and counters, the root moves (the onlyCount moves of
// only when there are any, else every move), the iterations, and in UCI mode
// the wait of a search that must not answer yet. The reporter (or null) is
// told what the search finds as it goes.
SearchResult RunSearch(Position* position, const Move* only, int onlyCount, const SearchReporter* reporter);
// The reply expected to the main thread's bestMove after its iterations: the
// second move of its line, or what the table holds after it, when that is
// legal there; 0 otherwise.
Move PonderMove(SearchThread* main);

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
