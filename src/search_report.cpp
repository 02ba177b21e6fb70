// search_report.cpp - what a search shows: the principal-variation walk, the
// legal length of a line, the info lines of both dialects and the root lines
// kept and played.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hash.h"
#include "notation.h"
#include "output.h"
#include "rules.h"
#include "search.h"
#include "search_work.h"
#include "types.h"

// All threads' nodes, for the reports.
static int64_t SearchedNodes(const SearchThread* t) { return t->nodes + HelperNodes(t->run); }

static int64_t NodesPerSecond(const SearchThread* t) {
    const int64_t elapsed = SearchClock() - t->run->start;
    if (elapsed <= 0) return 0;
    return int64_t(double(SearchedNodes(t)) / (double(elapsed) / 1000.0));
}

// Console scores are shown from White's side, in pawns.
static double WhitePawns(const Position* p, int score) {
    return (p->sideToMove == White ? score : -score) / 100.0;
}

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

void ReportNewBest(const SearchThread* t, const Move* line, int walkLength, int score, int index, int depth) {
    if (!t->run) return;  // helpers search in silence
    const Position* p = t->position;
    if (InterfaceMode == ModeUci) {
        if (depth < 3) return;
        char text[8];
        MoveToUci(p, line[1], text);
        PrintOut("info currmove %s currmovenumber %d depth %d seldepth %d nps %lld\n", text, index + 1, depth,
                 t->pvLength, (long long)NodesPerSecond(t));
        return;
    }
    if (InterfaceMode != ModeConsole) return;
    // A mating line ends with the mating move, marked; the mated side's
    // last entry is not shown.
    const bool mate = std::abs(score) > MateBound && walkLength >= 2;
    const int shown = mate ? walkLength - 1 : walkLength;
    const bool whiteRoot = p->sideToMove == White;
    PrintOut("->");
    for (int k = 1; k <= shown; k++) {
        const bool whiteMove = (k % 2 == 1) == whiteRoot;
        const int number = whiteRoot ? p->moveNumber + (k - 1) / 2 : p->moveNumber + k / 2;
        PrintOut(whiteMove ? "  %d." : "  %d...", number);
        TAVIPrintMove(mate && k == shown ? line[k] | MateMark : line[k]);
    }
    if (!mate && std::abs(score) < MateBound)
        PrintOut(" -> %+.2f\n", WhitePawns(p, score));
    else
        PrintOut(" -> #%d\n", walkLength / 2);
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
// Info lines and the end of an iteration

// The score as a GUI reads it: a mate in moves, and the bound that a score
// outside the window it was searched with is.
static void UciScore(int score, int alpha, int beta, char* text, size_t size) {
    const char* bound = score >= beta ? " lowerbound" : score <= alpha ? " upperbound" : "";
    if (std::abs(score) > MateBound)
        std::snprintf(text, size, "mate %d%s", MateMoves(score), bound);
    else
        std::snprintf(text, size, "cp %d%s", score, bound);
}

// The line starts with the move this report stands for, and goes on as far
// as it is legal.
void PrintInfoLine(SearchThread* t, int depth, int selDepth, int multipv, int score, int alpha, int beta,
                   Move root, const Move* moves, int length) {
    const Move alone[2] = {0, root};
    const bool ownLine = length >= 1 && moves[1] == root;
    const Move* line = ownLine ? moves : alone;
    const int shown = LegalLineLength(t->position, line, ownLine ? length : root ? 1 : 0);
    char scoreText[40];
    UciScore(score, alpha, beta, scoreText, sizeof scoreText);
    char number[24] = "";
    if (multipv > 0) std::snprintf(number, sizeof number, "multipv %d ", multipv);
    char text[LineCapacity];
    int written = std::snprintf(
        text, sizeof text, "info depth %d seldepth %d %sscore %s time %lld nodes %lld nps %lld pv ", depth,
        selDepth, number, scoreText, (long long)(SearchClock() - t->run->start), (long long)SearchedNodes(t),
        (long long)NodesPerSecond(t));
    for (int k = 1; k <= shown; k++) {
        char move[8];
        MoveToUci(t->position, line[k], move);
        written += std::snprintf(text + written, sizeof text - size_t(written), "%s ", move);
    }
    PrintOut("%s\n", text);
    if (multipv <= 1) {
        t->run->shownAny = true;
        t->run->shownMove = root;
        t->run->shownExact = alpha < score && score < beta;
    }
}

void ReportIteration(SearchThread* t, int alpha, int beta, int depth, int best, int walkLength) {
    if (!t->run || t->run->severalLines) return;
    const Position* p = t->position;
    if (InterfaceMode == ModeUci) {
        PrintInfoLine(t, depth, t->selDepth, 0, best, alpha, beta, p->bestMove, t->pv, t->pvLength);
        return;
    }
    if (InterfaceMode != ModeConsole) return;
    static const char rule[] =
        "\n+-------------------+--------------+--------------+---------------------+\n";
    PrintOut("\n\nDepth %d completed, all other moves are inferior.", depth);
    PrintOut("%s", rule);
    if (std::abs(best) <= MateBound)
        PrintOut("  Nodes: %-10lld | NPS: %-7lld | Score: %+.2f | Best move: ", (long long)SearchedNodes(t),
                 (long long)NodesPerSecond(t), WhitePawns(p, best));
    else
        PrintOut("  Nodes: %-10lld | NPS: %-7lld | Score: #%-4d | Best move: ", (long long)SearchedNodes(t),
                 (long long)NodesPerSecond(t), walkLength / 2);
    TAVIPrintMove(p->bestMove);
    PrintOut("%s\n\n", rule);
}

int StoppedIteration(SearchThread* t, Move candidate, int best, int alpha, int beta, int depth) {
    if (!t->run) return 0;
    if (InterfaceMode == ModeConsole) PrintOut("Search ended.");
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
    t->position->bestMove = line->moves[1];
    std::memcpy(t->pv, line->moves, sizeof t->pv);
    t->pvLength = line->length;
}

void PrintRootLine(SearchThread* t, const RootLine* line) {
    PrintInfoLine(t, line->depth, line->selDepth, t->run->reportedLines > 1 ? 1 : 0, line->score, line->alpha,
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
    const Move played = main->position->bestMove;
    if (InterfaceMode != ModeUci || !played) return;
    if (run->shownAny && run->shownMove == played && run->shownExact) return;
    const RootLine* line = PlayedLine(main, played);
    if (line) {
        // A bound already shown for this move is not shown again.
        if (!LineIsExact(line) && run->shownAny && run->shownMove == played) return;
        PrintRootLine(main, line);
        return;
    }
    // A stop before any root move was searched: the move alone, with no
    // score, as none was found.
    char move[8];
    MoveToUci(main->position, played, move);
    PrintOut("info depth %d seldepth %d %stime %lld nodes %lld nps %lld pv %s \n",
             main->partial.depth ? main->partial.depth : 1, main->selDepth,
             run->reportedLines > 1 ? "multipv 1 " : "", (long long)(SearchClock() - run->start),
             (long long)SearchedNodes(main), (long long)NodesPerSecond(main), move);
}
