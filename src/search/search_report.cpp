// search_report.cpp - what a search shows: the principal-variation walk, the
// legal length of a line, the facts handed to the run's reporter, and the
// root lines kept and played. The words are the protocol layer's.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/rules.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

// All threads' nodes, for the reports.
static int64_t SearchedNodes(const SearchThread* t) { return t->nodes + HelperNodes(t->run); }

static int64_t NodesPerSecond(const SearchThread* t) {
    const int64_t elapsed = SearchClock() - t->run->start;
    if (elapsed <= 0) return 0;
    return int64_t(double(SearchedNodes(t)) / (double(elapsed) / 1000.0));
}

// The run's reporter, for the main thread; helpers search in silence.
static const SearchReporter* ReporterOf(const SearchThread* t) { return t->run ? t->run->reporter : nullptr; }

// ---------------------------------------------------------------------------
// The principal variation

// The walk's draw test is the node entry's: the key DoMove recorded, before
// the side flip, at the ply of the move that led to the position.
static int WalkReachesDraw(Position* p, int n) {
    FlipSide(p);
    const int savedPly = p->ply;
    p->ply = n - 1;
    const int drawn = DrawnByRule(p);
    p->ply = savedPly;
    FlipSide(p);
    return drawn;
}

// The walk stops before line (PlyCapacity entries) ends.
int WalkPrincipalVariation(Position* p, Move* line, MoveBackup* backups, int* score) {
    FlipSide(p);
    int n = 2;
    HashProbe entry;
    while (n < PlyCapacity && ProbeHash(p->hashKey, &entry)) {
        line[n] = entry.move;
        if (entry.bound != BoundExact) break;
        if (WalkReachesDraw(p, n)) {
            *score = 0;
            break;
        }
        p->ply = n;
        DoMove(p, line[n], &backups[n]);
        FlipSide(p);
        n++;
    }
    for (int k = n - 1; k >= 2; k--) {
        FlipSide(p);
        UndoMove(p, &backups[k]);
    }
    p->ply = 1;
    FlipSide(p);
    UndoMove(p, &backups[0]);
    return n - 1;
}

void ReportIterationBegins(const SearchThread* t, int depth) {
    const SearchReporter* reporter = ReporterOf(t);
    if (reporter && reporter->iterationBegins) reporter->iterationBegins(depth);
}

void ReportNewBest(const SearchThread* t, const Move* line, int walkLength, int score, int index, int depth) {
    const SearchReporter* reporter = ReporterOf(t);
    if (!reporter) return;
    ReportedBest best = {t->position, line, walkLength, score, index, depth, t->pvLength, 0};
    if (reporter->currentMove) {
        best.nps = NodesPerSecond(t);
        reporter->currentMove(&best);
    }
    if (reporter->newBestLine) reporter->newBestLine(&best);
}

// ---------------------------------------------------------------------------
// Legal lines

static HashKey* HistoryAtRoot(Position* p) {
    return p->keyHistory + 2 * (p->moveNumber - 1);
}  // where DoMove writes

void KeepRootRecord(Position* p, RootRecord* record) {
    record->ply = p->ply;
    std::memcpy(record->lastTo, p->lastTo, sizeof record->lastTo);
    std::memcpy(record->history, HistoryAtRoot(p), sizeof record->history);
}

void RestoreRootRecord(Position* p, const RootRecord* record) {
    p->ply = record->ply;
    std::memcpy(p->lastTo, record->lastTo, sizeof record->lastTo);
    std::memcpy(HistoryAtRoot(p), record->history, sizeof record->history);
}

// The moves before the first that is not legal where it stands (not
// generated there, a king capture, or leaving the mover's king attacked).
// The walk plays whatever the table holds under each key, a mated side's
// "best" move among them, and the console shows it so; a GUI checks.
// Everything the moves touch is put back: the search that follows must not
// see that a report was made.
int LegalLineLength(Position* p, const Move* line, int length) {
    RootRecord record;
    KeepRootRecord(p, &record);
    MoveBackup backups[PlyCapacity];
    int legal = 0;
    while (legal < length && legal + 1 < PlyCapacity) {
        const Move m = line[legal + 1];
        Move moves[MaxMoves];
        const int count = GenerateN(p, moves, GenerateAP(p, moves, 0));
        bool generated = false;
        for (int i = 0; i < count && !generated; i++) generated = moves[i] == m;
        if (!generated || MoveCaptured(m) == King) break;
        p->ply = legal + 1;
        DoMove(p, m, &backups[legal]);
        if (IsAttacked(p, p->kingSquare[p->sideToMove])) {
            UndoMove(p, &backups[legal]);
            break;
        }
        FlipSide(p);
        legal++;
    }
    for (int k = legal - 1; k >= 0; k--) {
        FlipSide(p);
        UndoMove(p, &backups[k]);
    }
    RestoreRootRecord(p, &record);
    return legal;
}

// ---------------------------------------------------------------------------
// Lines and the end of an iteration

void ReportLine(SearchThread* t, int depth, int selDepth, int multipv, int score, int alpha, int beta,
                Move root, const Move* moves, int length) {
    const SearchReporter* reporter = ReporterOf(t);
    if (!reporter || !reporter->line) return;
    // The line starts with the move this report stands for.
    const Move alone[2] = {0, root};
    const bool ownLine = length >= 1 && moves[1] == root;
    const Move* line = ownLine ? moves : alone;
    const int shown = LegalLineLength(t->position, line, ownLine ? length : root ? 1 : 0);
    const ReportedLine facts = {depth,
                                selDepth,
                                multipv,
                                true,
                                score,
                                alpha,
                                beta,
                                SearchClock() - t->run->start,
                                SearchedNodes(t),
                                NodesPerSecond(t),
                                t->position,
                                line,
                                shown};
    reporter->line(&facts);
    // The last line a GUI takes for the move played.
    if (multipv <= 1) {
        t->run->shownAny = true;
        t->run->shownMove = root;
        t->run->shownExact = alpha < score && score < beta;
    }
}

void ReportIteration(SearchThread* t, int alpha, int beta, int depth, int best, int walkLength) {
    const SearchReporter* reporter = ReporterOf(t);
    if (!reporter || t->run->severalLines) return;
    ReportLine(t, depth, t->selDepth, 0, best, alpha, beta, t->bestMove, t->pv, t->pvLength);
    if (!reporter->iterationEnded) return;
    const ReportedIteration iteration = {
        t->position, depth, best, walkLength, t->bestMove, SearchedNodes(t), NodesPerSecond(t)};
    reporter->iterationEnded(&iteration);
}

int StoppedIteration(SearchThread* t, Move candidate, int best, int alpha, int beta, int depth) {
    if (!t->run) return 0;
    const SearchReporter* reporter = t->run->reporter;
    if (reporter && reporter->searchStopped) reporter->searchStopped();
    // The candidate's line is in pv, copied when it became the best.
    RootLine* partial = &t->partial;
    KeepLine(t, partial, best, alpha, beta);
    partial->moves[1] = candidate;
    partial->depth = depth;
    return 0;
}

// ---------------------------------------------------------------------------
// Root lines

void KeepLine(const SearchThread* t, RootLine* line, int score, int alpha, int beta) {
    std::memcpy(line->moves, t->pv, sizeof line->moves);
    line->length = t->pvLength;
    line->score = score;
    line->alpha = alpha;
    line->beta = beta;
    line->selDepth = t->selDepth;
}

// The move to play and its line are those of the line given.
void PlayBestLine(SearchThread* t, const RootLine* line) {
    t->bestMove = line->moves[1];
    std::memcpy(t->pv, line->moves, sizeof t->pv);
    t->pvLength = line->length;
}

void ReportRootLine(SearchThread* t, const RootLine* line) {
    ReportLine(t, line->depth, line->selDepth, t->run->reportedLines > 1 ? 1 : 0, line->score, line->alpha,
               line->beta, line->moves[1], line->moves, line->length);
}

static bool LineIsExact(const RootLine* line) {
    return line->alpha < line->score && line->score < line->beta;
}

// The line to show for the move played: its deepest exact line, else the
// line of the window that failed high for it, else the best so far of the
// iteration a stop cut short.
static const RootLine* PlayedLine(const SearchThread* main, Move played) {
    const SearchRun* run = main->run;
    const RootLine* found = nullptr;
    if (run->lineCount > 0) {
        for (int k = 0; k < run->lineCount; k++) {
            const RootLine* line = &run->lines[k];
            if (line->depth && line->moves[1] == played && LineIsExact(line) &&
                (!found || line->depth > found->depth))
                found = line;
        }
    } else if (main->completed.depth && main->completed.moves[1] == played) {
        found = &main->completed;
    }
    if (found) return found;
    if (main->standing.depth && main->standing.moves[1] == played) return &main->standing;
    if (main->partial.depth && main->partial.moves[1] == played) return &main->partial;
    return nullptr;
}

void ShowPlayedLine(SearchThread* main) {
    const SearchRun* run = main->run;
    const SearchReporter* reporter = run->reporter;
    const Move played = main->bestMove;
    if (!reporter || !reporter->line || !played) return;
    if (run->shownAny && run->shownMove == played && run->shownExact) return;
    const RootLine* line = PlayedLine(main, played);
    if (line) {
        // A bound already shown for this move is not shown again.
        if (!LineIsExact(line) && run->shownAny && run->shownMove == played) return;
        ReportRootLine(main, line);
        return;
    }
    // A stop before any root move was searched: the move alone, with no
    // score, as none was found.
    const Move alone[2] = {0, played};
    const ReportedLine facts = {main->partial.depth ? main->partial.depth : 1,
                                main->selDepth,
                                run->reportedLines > 1 ? 1 : 0,
                                false,
                                0,
                                0,
                                0,
                                SearchClock() - run->start,
                                SearchedNodes(main),
                                NodesPerSecond(main),
                                main->position,
                                alone,
                                1};
    reporter->line(&facts);
}
