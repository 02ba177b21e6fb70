// search_root.cpp - the root and the iterations: one iteration over the root
// moves, one depth with its aspiration windows, and the main thread's
// iterative deepening of one line.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/rules.h"
#include "options.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

// An iteration scoring MateFound or more has found a mate at the root or next
// to it and ends the search.
constexpr int MateFound = 32765;
constexpr int DepthCap = 200;

int SearchRoot(SearchThread* t, int alpha, int beta, int depth) {
    return SearchRootFrom(t, alpha, beta, depth, 0);
}

// The same over the root moves from index first on, those ahead of it left
// where they stand (the lines already found when several are reported).
int SearchRootFrom(SearchThread* t, int alpha, int beta, int depth, int first) {
    Position* p = t->position;
    // Every root move is searched with the window from best to beta; alpha
    // only tells the report whether the score fell below the window. The
    // moves ahead of first are other lines' and left as they are.
    // 1. The line: line[1] the root move, then what the table gives back.
    Move line[PlyCapacity] = {};
    MoveBackup backups[PlyCapacity];  // [0] the root move, [n] the walk's moves
    p->ply = 1;
    // 2. Last iteration's scores order this one.
    SortByScore(t->rootMoves + first, t->rootScores + first, t->rootMoveCount - first);
    // 3. Nothing found yet.
    int best = -MateValue;
    Move candidate = 0;
    int legalCount = t->rootMoveCount - first;
    int walkLength = 1;
    // 4. Every root move.
    for (int i = first; i < t->rootMoveCount; i++) {
        const Move m = t->rootMoves[i];
        line[1] = m;
        int score = 0;
        if (MoveCaptured(m) == King) {
            // 4.1. No move is made, so there is nothing to walk.
            score = MateValue - p->ply;
            walkLength = 1;
        } else {
            // 4.2. An exact entry deep enough is the move's score;
            // otherwise the move is tested and searched.
            DoMove(p, m, &backups[0]);
            FlipSide(p);
            HashProbe entry;
            bool answered = false;
            if (ProbeHash(p->hashKey, &entry)) {
                line[2] = entry.move;
                if (entry.depth >= depth && entry.bound == BoundExact) {
                    score = -entry.value;
                    answered = true;
                }
            }
            FlipSide(p);
            if (!answered) {
                if (IsAttacked(p, p->kingSquare[p->sideToMove])) {
                    score = p->ply - MateValue;
                    legalCount--;
                } else {
                    score = -AlphaBeta(t, -beta, -best, depth - 1);
                }
            }
            // 4.3. Not better.
            if (score <= best) {
                UndoMove(p, &backups[0]);
                if (!Searching) return StoppedIteration(t, candidate, best, alpha, beta, depth);
                t->rootScores[i] = score;
                continue;
            }
            // 4.4. Better: read its line; this takes the root move back.
            walkLength = WalkPrincipalVariation(p, line, backups, &score);
        }
        // 4.5. Keep the score, report the new best, remember it.
        t->rootScores[i] = score;
        if (!Searching) return StoppedIteration(t, candidate, best, alpha, beta, depth);
        ReportNewBest(t, line, walkLength, score, i, depth);
        if (score > best) {
            best = score;
            candidate = m;
            std::memcpy(t->pv, line, sizeof line);
            t->pvLength = walkLength;
        }
        // A move that reaches beta fails the iteration high. The moves after
        // it would be searched in an empty window, where every node's first
        // move cuts off and goes to the table as a bound it never proved.
        // Alone, the search at the wider window overwrites those entries;
        // with helpers an entry of this search gives way only to a deeper
        // one, so they outlive it and mislead the next search. The iteration
        // ends here and is searched again in the wider window.
        if (SearchShared && best >= beta) break;
    }
    // 5. Only a completed iteration names the move to play.
    t->bestMove = candidate;
    // 6. No legal move: stalemate ends the search; a side in check is mated,
    // also when it has no pseudo-legal move at all to be found illegal.
    const int inCheck = IsAttacked(p, p->kingSquare[p->sideToMove]);
    if (first == 0 && legalCount == 0 && !inCheck) {
        t->rootStatus = StatusStalemate;
        if (t->run) Searching = 0;
        return 0;
    }
    if (t->rootMoveCount == 0) best = p->ply - MateValue;
    // 7. Report the iteration.
    ReportIteration(t, alpha, beta, depth, best, walkLength);
    return best;
}

// alpha and beta are the window the score was found in.
int SearchOneDepth(SearchThread* t, int depth, int first, int* alpha, int* beta, int* score,
                   RootLine* standing) {
    const int second = EngineOptions.secondAspirationWindow;
    // A search again covers the same tree: the deepest ply reached at this
    // depth is the deepest over all its windows, also when the table
    // answers every root move of a later one.
    t->selDepth = 0;
    bool failed = false;
    for (int tries = 0;;) {
        *score = SearchRootFrom(t, *alpha, *beta, depth, first);
        if (depth >= DepthCap) {
            // The main thread ends the search; a helper only its own iterations.
            if (t->run) Searching = 0;
            return 0;
        }
        if (!Searching || (!t->run && t->rootStatus == StatusStalemate)) {
            if (failed && standing->depth) PlayBestLine(t, standing);
            return 0;
        }
        if (*alpha < *score && *score < *beta) return 1;
        // A full window cannot be widened: a score on its edge is taken
        // as it is instead of searching the same depth forever.
        if (*alpha <= -MateValue && *beta >= MateValue) return 1;
        // The window failed. Should the search again be stopped, the move
        // to play is the standing line's: a candidate that failed low has
        // only an upper bound, often far below the standing score. One that
        // failed high scored at least the window's top and takes over when
        // that is no less than the standing score, as it always is after the
        // first window; the fixed second window's top may lie far below.
        if (standing) {
            if (*score >= *beta && (!standing->depth || *score >= standing->score)) {
                KeepLine(t, standing, *score, *alpha, *beta);
                standing->depth = depth;
            }
            failed = true;
        }
        tries++;
        if (tries == 1) {
            *alpha = -second;
            *beta = second;
        } else {
            *alpha = -MateValue;
            *beta = MateValue;
        }
    }
}

int MateEndsIterations(SearchThread* t, int score) {
    if (std::abs(score) < MateFound) return 0;
    t->rootStatus = score > 0 ? StatusRootSideMates : StatusRootSideMated;
    return 1;
}

int IterationsEnd(SearchThread* main, int score) {
    SearchRun* run = main->run;
    // "go mate N": a mate for the side to move in N moves or fewer.
    if (run->limits.hasMate && score > MateBound && MateMoves(score) <= run->limits.mate)
        run->mateLimitReached = 1;
    return MateEndsIterations(main, score) || run->mateLimitReached;
}

void KeepCompletedIteration(SearchThread* t, int depth, int score, int alpha, int beta) {
    RootLine* c = &t->completed;
    // A helper held for an option starts again from depth 1.
    if (depth <= c->depth || !t->bestMove || t->pv[1] != t->bestMove) return;
    KeepLine(t, c, score, alpha, beta);
    c->depth = depth;
}

// Iterations of growing depth until a limit, a stop or a mate score; leaves
// the move to play in the thread's bestMove.
void IterativeDeepening(SearchThread* main) {
    SearchRun* run = main->run;
    const int first = EngineOptions.firstAspirationWindow;
    int alpha = -MateValue, beta = MateValue;
    for (int depth = 1;; depth++) {
        if (run->limits.hasDepth && depth > run->limits.depth) return;
        ReportIterationBegins(main, depth);
        int score = 0;
        // What a stop in a search again of this depth plays: the last
        // iteration that ended inside its window, unless a window fails high.
        main->standing = main->completed;
        if (!SearchOneDepth(main, depth, 0, &alpha, &beta, &score, &main->standing)) return;
        KeepCompletedIteration(main, depth, score, alpha, beta);
        if (main->pv[1] == main->bestMove) NoteReply(run, main->pv, main->pvLength);
        alpha = score - first;
        beta = score + first;
        if (IterationsEnd(main, score)) return;
    }
}

// Pseudo-legal, no king capture, and not leaving its own king attacked.
int IsLegalRootMove(const SearchThread* t, Move move) {
    if (!move) return 0;
    bool listed = false;
    for (int i = 0; i < t->rootMoveCount && !listed; i++) listed = t->rootMoves[i] == move;
    return listed && KeepsKingSafe(t->position, move);
}
