// search_work.h - what the search's own rooms share, and the helper pool
// calls: each room's calls, named after the room, and the node counting every
// node does. Calls go one way only, from the whole search down to the poll:
//   search_run (RunSearch) > search_strength, search_lines, threads >
//   search_helpers > search_root > search_ponder > search_report >
//   search_tree > search_marks, search_control.
#pragma once

#include <cstdint>

#include "search/search.h"
#include "types.h"

// ---------------------------------------------------------------------------
// search_control: the poll, and the node count and limit of every node

// Reads a waiting UCI line, a key press in console mode, and tests the time
// limit (the main thread only).
void PollInput(SearchThread* main);
// The nodes the helpers of this run have counted, as they last told.
int64_t HelperNodes(const SearchRun* run);

// Counts a node entry: the main thread polls now and then, a helper tells the
// main thread how far it has come.
inline void CountNode(SearchThread* t) {
    t->nodes++;
    SearchRun* run = t->run;
    if (!run) {
        if ((t->nodes & 1023) == 0) t->shownNodes.store(t->nodes, std::memory_order_relaxed);
        return;
    }
    if (++run->pollCounter > PollInterval) {
        run->pollCounter = 0;
        PollInput(t);
    }
}

// Every thread's nodes count towards "go nodes"; the main thread alone
// decides, and sums the helpers' counts now and then.
inline bool NodeLimitReached(const SearchThread* t) {
    SearchRun* run = t->run;
    if (!run || !run->limits.hasNodes) return false;
    if (run->helperCount > 0 && (t->nodes & 1023) == 0) run->helperNodesSeen = HelperNodes(run);
    return t->nodes + run->helperNodesSeen >= run->limits.nodes;
}

// ---------------------------------------------------------------------------
// search_marks: while helpers search, a thread marks the child it is
// searching in a deep enough node; a thread that reaches the same node
// searches its other moves first and comes back to the marked one last, when
// its result is likely in the table. Only the order changes. The keys are
// hints: a clash costs a little order, never a wrong result.

extern bool SearchShared;  // helpers take part in this search
bool SearchedElsewhere(const SearchThread* t, HashKey child);
void MarkSearching(const SearchThread* t, HashKey child);
void UnmarkSearching(const SearchThread* t, HashKey child);

// ---------------------------------------------------------------------------
// search_tree: the tree

// The three draw rules as the game applies them, on the key DoMove recorded.
int DrawnByRule(Position* p);
// Sorts moves by their scores, highest first, carrying the scores along;
// moves of equal score keep their order.
void SortByScore(Move* moves, int32_t* scores, int count);

// ---------------------------------------------------------------------------
// search_report: the principal-variation walk, the legal length of a line,
// the facts handed to the reporter, and the root lines kept and played

// Reads the principal variation out of the table from the position after the
// root move (line[1]), following exact entries, then takes every move back,
// the root move included. Returns the walk length; a draw on the way makes
// *score 0.
int WalkPrincipalVariation(Position* p, Move* line, MoveBackup* backups, int* score);
// How many moves of line[1..length] a GUI may be shown; the position is left
// exactly as it was.
int LegalLineLength(Position* p, const Move* line, int length);
// What making moves at the root writes besides the board, kept and put back
// around moves that must leave no trace.
struct RootRecord {
    int32_t ply;
    int32_t lastTo[PlyCapacity];
    HashKey history[PlyCapacity + 2];
};
void KeepRootRecord(Position* p, RootRecord* record);
void RestoreRootRecord(Position* p, const RootRecord* record);
// What the main thread tells its run's reporter (helpers search in silence):
// an iteration begins, a new best root move, the end of an iteration (the
// main thread's one line), an iteration ended by a stop (returns 0). The
// tree tells the ply limit itself.
void ReportIterationBegins(const SearchThread* t, int depth);
void ReportNewBest(const SearchThread* t, const Move* line, int walkLength, int score, int index, int depth);
void ReportIteration(SearchThread* t, int alpha, int beta, int depth, int best, int walkLength);
// Keeps the stopped iteration's best so far (candidate 0: none) and returns 0.
int StoppedIteration(SearchThread* t, Move candidate, int best, int alpha, int beta, int depth);
// The last line before bestmove is the played move's, with its last exact
// score when the search found one.
void ShowPlayedLine(SearchThread* main);
// One line, from the root move on as far as it is legal: multipv 0 in a
// search of one line.
void ReportLine(SearchThread* t, int depth, int selDepth, int multipv, int score, int alpha, int beta,
                Move root, const Move* moves, int length);
// A line reported as the first of the lines asked for: the line of the move
// to play.
void ReportRootLine(SearchThread* t, const RootLine* line);
// The thread's line into a root line; a root line as the move to play.
void KeepLine(const SearchThread* t, RootLine* line, int score, int alpha, int beta);
void PlayBestLine(SearchThread* t, const RootLine* line);

// ---------------------------------------------------------------------------
// search_ponder: the replies met in the main thread's lines

void ForgetReplies(SearchRun* run);
void NoteReply(SearchRun* run, const Move* line, int length);

// ---------------------------------------------------------------------------
// search_root: the root and the iterations of one line

int SearchRootFrom(SearchThread* t, int alpha, int beta, int depth, int first);
// One depth of iterations from the root move first on, with the windows
// widened until the score lies inside one. Returns 0 when the iterations end
// (a stop, the depth cap, a stalemate). standing (null where the line
// searched does not name the move to play) holds the line to play, depth 0
// for none; a window that fails high may replace it, and a stop in a search
// again plays it.
int SearchOneDepth(SearchThread* t, int depth, int first, int* alpha, int* beta, int* score,
                   RootLine* standing);
// A mate at the root or next to it ends any thread's iterations.
int MateEndsIterations(SearchThread* t, int score);
// What ends the main thread's iterations: that, or the mate "go mate" asked for.
int IterationsEnd(SearchThread* main, int score);
void KeepCompletedIteration(SearchThread* t, int depth, int score, int alpha, int beta);
// The main thread's iterations of one line.
void IterativeDeepening(SearchThread* main);
// A root move the side to move may play.
int IsLegalRootMove(const SearchThread* t, Move move);

// ---------------------------------------------------------------------------
// search_helpers: the helpers' iterations and the deepest one's line

void HelperIterations(SearchThread* helper);
void PlayDeepestLine(SearchThread* main);

// ---------------------------------------------------------------------------
// search_lines: several lines at each depth

void IterateLines(SearchThread* main, int lines);

// ---------------------------------------------------------------------------
// search_strength: a weakened engine's choice among its lines

void ChooseWeakerLine(SearchThread* main, const RootLine* lines, int count);
