// explore.cpp - the search: its control state and input poll, the quiescence
// search, the alpha-beta node, the root iteration and iterative deepening.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval.h"
#include "hash.h"
#include "notation.h"
#include "options.h"
#include "output.h"
#include "platform.h"
#include "rules.h"
#include "search.h"
#include "tavi.h"
#include "threads.h"
#include "types.h"
#include "uci.h"

std::atomic<int> Searching{0};
SearchLimitSet SearchLimits = {};
int StopCommanded = 0;
int MateLimitReached = 0;
int64_t SearchStart = 0;
int PollCounter = 0;
int InputIsPipe = 0;
int Pondering = 0;
SearchLimitSet PonderedLimits = {};
// The helpers' nodes as the main thread last summed them, for the node limit.
static int64_t HelperNodesSeen = 0;

// An iteration scoring MateFound or more has found a mate at the root or next
// to it and ends the search.
constexpr int MateFound = 32765;
constexpr int DepthCap = 200;
// A pawn stepping onto its seventh rank is searched this much deeper.
constexpr int SeventhRankExtension = 2;

// Order scores: captures by victim, then killers, recaptures, the table's move.
constexpr int OrderCaptureFactor = 10;
constexpr int OrderKiller2 = 100;
constexpr int OrderKiller1 = 200;
constexpr int OrderRecapture = 250;
constexpr int OrderHashMove = 300;

// ---------------------------------------------------------------------------
// Search control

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
    const bool limited = SearchLimits.hasDepth || SearchLimits.hasNodes || SearchLimits.hasTime;
    return Pondering || SearchLimits.infinite || (!limited && !MateLimitReached);
}

void AwaitStop(Position* position) {
    // The iterations may have cleared the flag (the depth cap, no legal
    // move); the commands must still meet a search that is on.
    Searching = 1;
    while (Searching && AnswerMustWait()) TakeUciCommandDuringSearch(position);
}

void PonderHit() {
    if (!Pondering) return;
    Pondering = 0;
    // The limits of the go line from now on; its time counts from here.
    SearchLimits = PonderedLimits;
    if (SearchLimits.hasTime) SearchLimits.time += SearchClock() - SearchStart;
}

void PollInput(Position* position) {
    // A stopped search may still enter nodes while it unwinds (a re-search,
    // a node in check); a command read then would run under them.
    if (!Searching) return;
    if (InterfaceMode == ModeUci && InputAvailable()) TakeUciCommandDuringSearch(position);
    if (InterfaceMode == ModeConsole) {
        if (PlatformKeyPressed()) {
            PlatformReadKey();
            Searching = 0;
        } else if (InputIsPipe && SearchUnlimited() && InputAvailable()) {
            // No key can be pressed on a pipe: the next line, or the end of
            // the input, ends an analysis. The line is left for the command loop.
            Searching = 0;
        }
    }
    if (SearchLimits.hasTime && SearchClock() - SearchStart >= SearchLimits.time) Searching = 0;
}

// ---------------------------------------------------------------------------
// Shared node steps

static void CountNode(Position* p) {
    p->nodes++;
    // A helper only tells the main thread how far it has come.
    if (p->threadIndex) {
        if ((p->nodes & 1023) == 0) PublishHelperNodes(p);
        return;
    }
    if (++PollCounter > PollInterval) {
        PollCounter = 0;
        PollInput(p);
    }
}

// Every thread's nodes count towards "go nodes"; the main thread alone
// decides, and sums the helpers' counts now and then.
static bool NodeLimitReached(const Position* p) {
    if (p->threadIndex || !SearchLimits.hasNodes) return false;
    if (HelperCount() > 0 && (p->nodes & 1023) == 0) HelperNodesSeen = HelperNodes();
    return p->nodes + HelperNodesSeen >= SearchLimits.nodes;
}

// All threads' nodes, for the reports.
static int64_t SearchedNodes(const Position* p) { return p->nodes + HelperNodes(); }

// The three draw rules as the game applies them, on the key DoMove recorded.
static int DrawnByRule(Position* p) {
    int score;
    return IsDraw(p, &score, 0);
}

// Sets *answer when the entry settles the node within the window.
static int TableAnswers(const HashProbe* entry, int alpha, int beta, int* answer) {
    if (entry->bound == BoundUpper && entry->value <= alpha) {
        *answer = alpha;
        return 1;
    }
    if (entry->bound == BoundLower && entry->value >= beta) {
        *answer = beta;
        return 1;
    }
    if (entry->bound == BoundExact) {
        *answer = entry->value;
        return 1;
    }
    return 0;
}

static void EnterNode(Position* p) {
    p->ply++;
    FlipSide(p);
}

static void LeaveNode(Position* p) {
    p->ply--;
    FlipSide(p);
}

// Sorts moves by their scores, highest first, carrying the scores along.
// Insertion sort keeps moves of equal score in their order, which the node
// count depends on.
static void SortByScore(Move* moves, int32_t* scores, int count) {
    for (int i = 1; i < count; i++) {
        const Move m = moves[i];
        const int32_t score = scores[i];
        int j = i;
        for (; j > 0 && scores[j - 1] < score; j--) {
            moves[j] = moves[j - 1];
            scores[j] = scores[j - 1];
        }
        moves[j] = m;
        scores[j] = score;
    }
}

// Orders the node's moves by their order scores. No score is below 0, and
// most moves score 0 and stay in their order behind the others: only the
// few that score are sorted, and the rest follow as they came.
static void OrderMoves(const Position* p, Move* moves, int count, Move hashMove) {
    Move ranked[MaxMoves];
    int32_t scores[MaxMoves];
    int rankedCount = 0, unranked = 0;
    const int ply = p->ply;
    const Move killer1 = p->killer1[ply], killer2 = p->killer2[ply];
    const int lastTo = p->lastTo[ply - 1];
    for (int i = 0; i < count; i++) {
        const Move m = moves[i];
        int score = OrderCaptureFactor * MoveCaptured(m);
        if (m == killer2) score = OrderKiller2;
        if (m == killer1) score = OrderKiller1;
        if (MoveDst(m) == lastTo) score = OrderRecapture;
        if (m == hashMove) score = OrderHashMove;
        if (score > 0) {
            ranked[rankedCount] = m;
            scores[rankedCount++] = score;
        } else {
            moves[unranked++] = m;  // never ahead of the move being read
        }
    }
    if (rankedCount == 0) return;
    SortByScore(ranked, scores, rankedCount);
    std::memmove(moves + rankedCount, moves, size_t(unranked) * sizeof(Move));
    std::memcpy(moves, ranked, size_t(rankedCount) * sizeof(Move));
}

// How many moves ahead of the one being searched the children's table
// entries are fetched: enough to cover a memory access with a quiescence
// search or two, few enough not to fetch for moves a cut-off never reaches.
constexpr int PrefetchAhead = 2;
// The shallowest node whose moves the threads tell each other about.
constexpr int SharedDepth = 3;

// The strength levels' scale: the nodes at the lowest level, the level at
// which the margin would close (above the highest weakened level, which so
// still chooses a little loosely), and the margin's growth below it
// (centipawns per 100 points of level).
constexpr double StrengthBaseNodes = 1429;
constexpr int StrengthTopElo = 1770;
constexpr int StrengthMarginSlope = 12;

static int IsSeventhRankPawnMove(const Position* p, Move m) {
    return MovePiece(m) == Pawn && Rank(MoveDst(m)) == (p->sideToMove == White ? 6 : 1);
}

// ---------------------------------------------------------------------------
// Quiescence: captures and promotions, or every move when in check.

int Quiescence(Position* p, int alpha, int beta) {
    // 1. Count the node; poll now and then.
    CountNode(p);
    // 2. Stopped.
    if (!Searching) return 0;
    // 3. Node limit: the node still finishes, as a stopped one.
    if (NodeLimitReached(p)) Searching = 0;
    // 4. Draws by rule.
    if (DrawnByRule(p)) return 0;
    // 5. Table: any stored depth answers here.
    const HashKey nodeKey = p->hashKey ^ ZobristKeys.sideKey;
    Move hashMove = 0;
    HashProbe entry;
    if (ProbeHash(nodeKey, &entry)) {
        hashMove = entry.move;
        int answer;
        if (TableAnswers(&entry, alpha, beta, &answer)) return answer;
    }
    // 6. Ply limit: the per-ply arrays end here.
    if (p->ply >= MaxSearchPly) {
        if (!p->threadIndex) {
            ReportError("explore", 178, "maximum depth reached!");
            PrintOut(InterfaceMode == ModeUci ? " %lld \n" : " %lld ", (long long)p->nodes);
        }
        return beta;
    }
    // 7. Expand.
    EnterNode(p);
    // 8. In check every move and no stand-pat; otherwise stand pat on
    // the evaluation and try the forcing moves only.
    Move moves[MaxMoves];
    int count;
    const bool inCheck = IsAttacked(p, p->kingSquare[p->sideToMove]);
    // In check most moves leave the king attacked; those that surely do are
    // scored as made and refused, without being made.
    CheckView check{};
    if (inCheck) {
        count = GenerateN(p, moves, GenerateAP(p, moves, 0));
        check = ViewCheck(p);
    } else {
        const int standPat = -Evaluate(p, 0);
        if (standPat >= beta) {
            if (Searching) StoreHash(nodeKey, BoundLower, beta, 0, 0);
            LeaveNode(p);
            return beta;
        }
        if (!Searching) {
            LeaveNode(p);
            return beta;
        }
        if (standPat > alpha) alpha = standPat;
        count = GenerateAP(p, moves, 0);
    }
    // 9. Order.
    OrderMoves(p, moves, count, hashMove);
    for (int i = 0; i < count && i < PrefetchAhead; i++) PrefetchHash(KeyAfterHint(p, moves[i]));
    // 10. The moves.
    int bound = BoundUpper;
    Move best = 0;
    bool storeAllowed = true;
    for (int i = 0; i < count; i++) {
        const Move m = moves[i];
        if (i + PrefetchAhead < count) PrefetchHash(KeyAfterHint(p, moves[i + PrefetchAhead]));
        int score;
        if (MoveCaptured(m) == King) {
            // The previous move was illegal; nothing below it is kept.
            score = MateValue - p->ply;
            storeAllowed = false;
        } else if (inCheck && SurelyLeavesKingAttacked(p, check, m)) {
            score = p->ply - MateValue;
        } else {
            MoveBackup backup;
            DoMove(p, m, &backup);
            if (IsAttacked(p, p->kingSquare[p->sideToMove]))
                score = p->ply - MateValue;
            else
                score = -Quiescence(p, -beta, -alpha);
            UndoMove(p, &backup);
        }
        if (score >= beta) {
            if (Searching) StoreHash(nodeKey, BoundLower, beta, m, 0);
            LeaveNode(p);
            return beta;
        }
        if (!Searching) {
            LeaveNode(p);
            return beta;
        }
        if (score > alpha) {
            alpha = score;
            bound = BoundExact;
            best = m;
            p->killer2[p->ply] = p->killer1[p->ply];
            p->killer1[p->ply] = m;
        }
    }
    // 11. Store and return.
    if (storeAllowed && Searching) StoreHash(nodeKey, bound, alpha, bound == BoundExact ? best : 0, 0);
    LeaveNode(p);
    return alpha;
}

// ---------------------------------------------------------------------------
// Alpha-beta: fail-hard, principal-variation windows, killers and one
// extension.

int AlphaBeta(Position* p, int alpha, int beta, int depth) {
    // 1. Count the node; poll now and then.
    CountNode(p);
    // 2. Node limit.
    if (NodeLimitReached(p)) {
        Searching = 0;
        return 0;
    }
    // 3. Stopped.
    if (!Searching) return 0;
    // 4. Draws by rule.
    if (DrawnByRule(p)) return 0;
    // 5. Table: a deep enough entry answers; any matching entry gives its move.
    const HashKey nodeKey = p->hashKey ^ ZobristKeys.sideKey;
    Move hashMove = 0;
    HashProbe entry;
    if (ProbeHash(nodeKey, &entry)) {
        hashMove = entry.move;
        int answer;
        if (entry.depth >= depth && TableAnswers(&entry, alpha, beta, &answer)) return answer;
    }
    // Horizon. A line that extensions carry down to the ply limit ends there
    // too, where the quiescence search's own limit takes over, so no per-ply
    // array is ever indexed past its end.
    if (depth == 0 || p->ply >= MaxSearchPly) return Quiescence(p, alpha, beta);
    // 6. Expand.
    EnterNode(p);
    // 7. Every pseudo-legal move, forcing moves first.
    Move moves[MaxMoves];
    int count = GenerateN(p, moves, GenerateAP(p, moves, 0));
    int legalCount = count;
    // In check, the moves that surely leave the king attacked are scored as
    // the test after making them would score them, without making them.
    const bool inCheck = IsAttacked(p, p->kingSquare[p->sideToMove]);
    const CheckView check = inCheck ? ViewCheck(p) : CheckView{};
    // 8. Order.
    OrderMoves(p, moves, count, hashMove);
    for (int i = 0; i < count && i < PrefetchAhead; i++) PrefetchHash(KeyAfterHint(p, moves[i]));
    // 9. The moves.
    int bound = BoundUpper;
    Move best = 0;
    bool storeAllowed = true;
    bool pvFound = false;
    int effDepth = depth;
    // With helpers, a move another thread is searching waits at the end of
    // the list (past listed), once; the first move is always searched first.
    const bool shared = SearchShared && depth >= SharedDepth;
    const int listed = count;
    for (int i = 0; i < count; i++) {
        const Move m = moves[i];
        if (i + PrefetchAhead < count) PrefetchHash(KeyAfterHint(p, moves[i + PrefetchAhead]));
        int score;
        HashKey child = 0;
        if (MoveCaptured(m) == King) {
            // The previous move was illegal; nothing below it is kept.
            score = MateValue - p->ply;
            storeAllowed = false;
        } else {
            if (shared) {
                child = KeyAfterHint(p, m);
                if (i > 0 && i < listed && SearchedElsewhere(p, child)) {
                    moves[count++] = m;
                    continue;
                }
                MarkSearching(p, child);
            }
            effDepth = IsSeventhRankPawnMove(p, m) ? depth + SeventhRankExtension : depth;
            if (inCheck && SurelyLeavesKingAttacked(p, check, m)) {
                score = p->ply - MateValue;
                legalCount--;
            } else {
                MoveBackup backup;
                DoMove(p, m, &backup);
                if (IsAttacked(p, p->kingSquare[p->sideToMove])) {
                    score = p->ply - MateValue;
                    legalCount--;
                } else if (pvFound) {
                    // A null window proves most moves worse cheaply; only a move
                    // that lands inside the window is searched again in full.
                    score = -AlphaBeta(p, -alpha - 1, -alpha, effDepth - 1);
                    if (score > alpha && score < beta) score = -AlphaBeta(p, -beta, -alpha, effDepth - 1);
                } else {
                    score = -AlphaBeta(p, -beta, -alpha, effDepth - 1);
                }
                UndoMove(p, &backup);
            }
            if (shared) UnmarkSearching(p, child);
        }
        if (score >= beta) {
            if (Searching) StoreHash(nodeKey, BoundLower, beta, m, effDepth);
            LeaveNode(p);
            return beta;
        }
        if (!Searching) {
            LeaveNode(p);
            return beta;
        }
        if (score > alpha) {
            alpha = score;
            bound = BoundExact;
            best = m;
            pvFound = true;
            if (p->killer1[p->ply] != m) {
                p->killer2[p->ply] = p->killer1[p->ply];
                p->killer1[p->ply] = m;
            }
        }
    }
    // 10. Stalemate: moves, none legal, not in check.
    if (count > 0 && legalCount == 0 && !inCheck) alpha = 0;
    // 11. Store and return.
    if (storeAllowed) StoreHash(nodeKey, bound, alpha, bound == BoundExact ? best : 0, effDepth);
    LeaveNode(p);
    return alpha;
}

// ---------------------------------------------------------------------------
// The root

static int64_t NodesPerSecond(const Position* p) {
    const int64_t elapsed = SearchClock() - SearchStart;
    if (elapsed <= 0) return 0;
    return int64_t(double(SearchedNodes(p)) / (double(elapsed) / 1000.0));
}

// Console scores are shown from White's side, in pawns.
static double WhitePawns(const Position* p, int score) {
    return (p->sideToMove == White ? score : -score) / 100.0;
}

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

// Reads the principal variation out of the table from the position after the
// root move (line[1]), following exact entries, then takes every move back,
// the root move included. Returns the walk length; a draw on the way makes
// *score 0. The walk stops before line (PlyCapacity entries) ends.
static int WalkPrincipalVariation(Position* p, Move* line, MoveBackup* backups, int* score) {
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

static void ReportNewBest(const Position* p, const Move* line, int walkLength, int score, int index,
                          int depth) {
    if (p->threadIndex) return;  // helpers search in silence
    if (InterfaceMode == ModeUci) {
        if (depth < 3) return;
        char text[8];
        MoveToUci(p, line[1], text);
        PrintOut("info currmove %s currmovenumber %d depth %d seldepth %d nps %lld\n", text, index + 1, depth,
                 p->pvLength, (long long)NodesPerSecond(p));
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

// How many moves of line[1..length] a GUI may be shown: those before the
// first that is not legal where it stands (not generated there, a king
// capture, or leaving the mover's king attacked). The walk plays whatever the
// table holds under each key, a mated side's "best" move among them, and the
// console shows it so; a GUI checks. Everything the moves touch is put back:
// the search that follows must not see that a report was made.
// What making moves at the root writes besides the board, kept and put back
// around a walk that must leave no trace.
struct RootRecord {
    int32_t ply;
    int32_t lastTo[PlyCapacity];
    HashKey history[PlyCapacity + 2];
};

static HashKey* HistoryAtRoot(Position* p) {
    return p->keyHistory + 2 * (p->moveNumber - 1);
}  // where DoMove writes

static void KeepRootRecord(Position* p, RootRecord* record) {
    record->ply = p->ply;
    std::memcpy(record->lastTo, p->lastTo, sizeof record->lastTo);
    std::memcpy(record->history, HistoryAtRoot(p), sizeof record->history);
}

static void RestoreRootRecord(Position* p, const RootRecord* record) {
    p->ply = record->ply;
    std::memcpy(p->lastTo, record->lastTo, sizeof record->lastTo);
    std::memcpy(HistoryAtRoot(p), record->history, sizeof record->history);
}

static int LegalLineLength(Position* p, const Move* line, int length) {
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

// Each root move's reply in the last line of the main thread that went past
// it. A line may end at its first move when the reply came from the table,
// and by the time the move is played the entry may have been replaced.
struct KnownReply {
    Move root, reply;
};
static KnownReply KnownReplies[MaxMoves];
static int KnownReplyCount = 0;

static void NoteReply(const Move* line, int length) {
    if (length < 2) return;
    int i = 0;
    while (i < KnownReplyCount && KnownReplies[i].root != line[1]) i++;
    if (i == MaxMoves) return;
    if (i == KnownReplyCount) KnownReplyCount++;
    KnownReplies[i] = {line[1], line[2]};
}

static Move ReplyKnownTo(Move root) {
    for (int i = 0; i < KnownReplyCount; i++)
        if (KnownReplies[i].root == root) return KnownReplies[i].reply;
    return 0;
}

Move PonderMove(Position* p) {
    if (!p->bestMove) return 0;
    Move line[3] = {0, p->bestMove, 0};
    if (p->pvLength >= 2 && p->pv[1] == p->bestMove) {
        line[2] = p->pv[2];
    } else if (MoveCaptured(p->bestMove) != King) {
        // The line ended at the move: the table may still know the reply.
        RootRecord record;
        KeepRootRecord(p, &record);
        MoveBackup backup;
        DoMove(p, p->bestMove, &backup);
        FlipSide(p);
        HashProbe entry;
        if (ProbeHash(p->hashKey, &entry)) line[2] = entry.move;
        FlipSide(p);
        UndoMove(p, &backup);
        RestoreRootRecord(p, &record);
    }
    if (line[2] && LegalLineLength(p, line, 2) == 2) return line[2];
    line[2] = ReplyKnownTo(p->bestMove);
    return line[2] && LegalLineLength(p, line, 2) == 2 ? line[2] : 0;
}

// The score as a GUI reads it: a mate in moves, and the bound that a score
// outside the window it was searched with is.
static void UciScore(int score, int alpha, int beta, char* text, size_t size) {
    const char* bound = score >= beta ? " lowerbound" : score <= alpha ? " upperbound" : "";
    if (std::abs(score) > MateBound)
        std::snprintf(text, size, "mate %d%s", MateMoves(score), bound);
    else
        std::snprintf(text, size, "cp %d%s", score, bound);
}

// One "info depth" line: multipv 0 leaves the word out, as a search of one
// line prints it. The line starts with the move this report stands for, and
// goes on as far as it is legal.
static void PrintInfoLine(Position* p, int depth, int selDepth, int multipv, int score, int alpha, int beta,
                          Move root, const Move* moves, int length) {
    const Move alone[2] = {0, root};
    const bool ownLine = length >= 1 && moves[1] == root;
    const Move* line = ownLine ? moves : alone;
    const int shown = LegalLineLength(p, line, ownLine ? length : root ? 1 : 0);
    char scoreText[40];
    UciScore(score, alpha, beta, scoreText, sizeof scoreText);
    char number[24] = "";
    if (multipv > 0) std::snprintf(number, sizeof number, "multipv %d ", multipv);
    char text[LineCapacity];
    int written = std::snprintf(text, sizeof text,
                                "info depth %d seldepth %d %sscore %s time %lld nodes %lld nps %lld pv ",
                                depth, selDepth, number, scoreText, (long long)(SearchClock() - SearchStart),
                                (long long)SearchedNodes(p), (long long)NodesPerSecond(p));
    for (int k = 1; k <= shown; k++) {
        char move[8];
        MoveToUci(p, line[k], move);
        written += std::snprintf(text + written, sizeof text - size_t(written), "%s ", move);
    }
    PrintOut("%s\n", text);
}

// Set while the iterations report several lines at once, after each depth.
static bool SeveralLines = false;

static void ReportIteration(Position* p, int alpha, int beta, int depth, int best, int walkLength) {
    if (p->threadIndex || SeveralLines) return;
    if (InterfaceMode == ModeUci) {
        PrintInfoLine(p, depth, p->selDepth, 0, best, alpha, beta, p->bestMove, p->pv, p->pvLength);
        return;
    }
    if (InterfaceMode != ModeConsole) return;
    static const char rule[] =
        "\n+-------------------+--------------+--------------+---------------------+\n";
    PrintOut("\n\nDepth %d completed, all other moves are inferior.", depth);
    PrintOut("%s", rule);
    if (std::abs(best) <= MateBound)
        PrintOut("  Nodes: %-10lld | NPS: %-7lld | Score: %+.2f | Best move: ", (long long)SearchedNodes(p),
                 (long long)NodesPerSecond(p), WhitePawns(p, best));
    else
        PrintOut("  Nodes: %-10lld | NPS: %-7lld | Score: #%-4d | Best move: ", (long long)SearchedNodes(p),
                 (long long)NodesPerSecond(p), walkLength / 2);
    TAVIPrintMove(p->bestMove);
    PrintOut("%s\n\n", rule);
}

static int StoppedIteration(const Position* p) {
    if (InterfaceMode == ModeConsole && !p->threadIndex) PrintOut("Search ended.");
    return 0;
}

int SearchRoot(Position* p, int alpha, int beta, int depth) {
    return SearchRootFrom(p, alpha, beta, depth, 0);
}

int SearchRootFrom(Position* p, int alpha, int beta, int depth, int first) {
    // Every root move is searched with the window from best to beta; alpha
    // only tells the report whether the score fell below the window. The
    // moves ahead of first are other lines' and left as they are.
    // 1. The line: line[1] the root move, then what the table gives back.
    Move line[PlyCapacity] = {};
    MoveBackup backups[PlyCapacity];  // [0] the root move, [n] the walk's moves
    p->ply = 1;
    // 2. Last iteration's scores order this one.
    SortByScore(p->rootMoves + first, p->rootScores + first, p->rootMoveCount - first);
    // 3. Nothing found yet.
    int best = -MateValue;
    Move candidate = 0;
    int legalCount = p->rootMoveCount - first;
    int walkLength = 1;
    // 4. Every root move.
    for (int i = first; i < p->rootMoveCount; i++) {
        const Move m = p->rootMoves[i];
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
                    score = -AlphaBeta(p, -beta, -best, depth - 1);
                }
            }
            // 4.3. Not better.
            if (score <= best) {
                UndoMove(p, &backups[0]);
                if (!Searching) return StoppedIteration(p);
                p->rootScores[i] = score;
                continue;
            }
            // 4.4. Better: read its line; this takes the root move back.
            walkLength = WalkPrincipalVariation(p, line, backups, &score);
        }
        // 4.5. Keep the score, report the new best, remember it.
        p->rootScores[i] = score;
        if (!Searching) return StoppedIteration(p);
        ReportNewBest(p, line, walkLength, score, i, depth);
        if (score > best) {
            best = score;
            candidate = m;
            std::memcpy(p->pv, line, sizeof line);
            p->pvLength = walkLength;
        }
    }
    // 5. Only a completed iteration names the move to play.
    p->bestMove = candidate;
    // 6. No legal move: stalemate ends the search; a side in check is mated,
    // also when it has no pseudo-legal move at all to be found illegal.
    const int inCheck = IsAttacked(p, p->kingSquare[p->sideToMove]);
    if (first == 0 && legalCount == 0 && !inCheck) {
        p->gameStatus = StatusStalemate;
        if (!p->threadIndex) Searching = 0;
        return 0;
    }
    if (p->rootMoveCount == 0) best = p->ply - MateValue;
    // 7. Report the iteration.
    ReportIteration(p, alpha, beta, depth, best, walkLength);
    return best;
}

// One depth of iterations from the root move first on, with the windows
// widened until the score lies inside one: alpha and beta are the window
// the score was found in. Returns 0 when the iterations end (a stop, the
// depth cap, a stalemate).
static int SearchOneDepth(Position* p, int depth, int first, int* alpha, int* beta, int* score) {
    const bool helper = p->threadIndex != 0;
    const int second = EngineOptions.secondAspirationWindow;
    for (int tries = 0;;) {
        p->selDepth = 0;
        *score = SearchRootFrom(p, *alpha, *beta, depth, first);
        if (depth >= DepthCap) {
            if (!helper) Searching = 0;
            return 0;
        }
        if (!Searching || (helper && p->gameStatus == StatusStalemate)) return 0;
        if (*alpha < *score && *score < *beta) return 1;
        // A full window cannot be widened: a score on its edge is taken
        // as it is instead of searching the same depth forever.
        if (*alpha <= -MateValue && *beta >= MateValue) return 1;
        // The window failed: a wider one, then the full window.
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

// What ends the iterations after a depth whose best score is score: a mate
// at the root or next to it, or the mate "go mate" asked for.
static int IterationsEnd(Position* p, int score) {
    const bool helper = p->threadIndex != 0;
    // "go mate N": a mate for the side to move in N moves or fewer.
    if (!helper && SearchLimits.hasMate && score > MateBound && MateMoves(score) <= SearchLimits.mate)
        MateLimitReached = 1;
    if (std::abs(score) >= MateFound) {
        p->gameStatus = score > 0 ? StatusWhiteMated : StatusBlackMated;
        return 1;
    }
    return !helper && MateLimitReached;
}

static int ReportedLines = 1;  // the lines a GUI asked for (MultiPV)

// The lines a UCI search reports after each depth when it reports several.
struct RootLine {
    Move moves[PlyCapacity];  // [1] the root move
    int length;
    int score;
    int alpha, beta;  // the window the score was found in
    int selDepth;
    int depth;  // 0: not found in this search
};
constexpr int MaxLines = 64;  // the MultiPV option's maximum
static RootLine Lines[MaxLines];
// The lines this search reports after each depth, 0 when it reports as a
// search of one line does, every iteration as it ends (main thread).
static int RootLineCount = 0;

static void KeepLine(const Position* p, RootLine* line, int score, int alpha, int beta) {
    std::memcpy(line->moves, p->pv, sizeof line->moves);
    line->length = p->pvLength;
    line->score = score;
    line->alpha = alpha;
    line->beta = beta;
    line->selDepth = p->selDepth;
}

// The move to play and its line are those of the best line found.
static void PlayBestLine(Position* p, const RootLine* line) {
    p->bestMove = line->moves[1];
    std::memcpy(p->pv, line->moves, sizeof p->pv);
    p->pvLength = line->length;
}

// A line printed as the first of the lines asked for: the line of the
// move to play.
static void PrintRootLine(Position* p, const RootLine* line) {
    PrintInfoLine(p, line->depth, line->selDepth, ReportedLines > 1 ? 1 : 0, line->score, line->alpha,
                  line->beta, line->moves[1], line->moves, line->length);
}

// Moves the root move m to index i, the moves from i on keeping their order
// behind it.
static void MoveRootMoveTo(Position* p, Move m, int i) {
    int j = i;
    while (j < p->rootMoveCount && p->rootMoves[j] != m) j++;
    if (j == p->rootMoveCount) return;
    const int32_t score = p->rootScores[j];
    for (; j > i; j--) {
        p->rootMoves[j] = p->rootMoves[j - 1];
        p->rootScores[j] = p->rootScores[j - 1];
    }
    p->rootMoves[i] = m;
    p->rootScores[i] = score;
}

// Several lines: at each depth the best root move, then the best of the
// rest, and so on, each with a window of its own that proves its score;
// then all lines are reported, best first.
static void IterateLines(Position* p, int lines) {
    const int first = EngineOptions.firstAspirationWindow;
    int previous[MaxLines] = {};
    // No line of an earlier search may be chosen or shown.
    for (int k = 0; k < lines; k++) Lines[k].depth = 0;
    SeveralLines = true;
    for (int depth = 1;; depth++) {
        if (SearchLimits.hasDepth && depth > SearchLimits.depth) break;
        int i = 0;
        for (; i < lines; i++) {
            int alpha = depth == 1 ? -MateValue : previous[i] - first;
            int beta = depth == 1 ? MateValue : previous[i] + first;
            int score = 0;
            if (!SearchOneDepth(p, depth, i, &alpha, &beta, &score)) break;
            MoveRootMoveTo(p, p->bestMove, i);
            KeepLine(p, &Lines[i], score, alpha, beta);
            Lines[i].depth = depth;
            NoteReply(Lines[i].moves, Lines[i].length);
            // A stop from here on plays this depth's best line.
            PlayBestLine(p, &Lines[0]);
        }
        if (i < lines) {
            // Stopped inside the depth: the best line of this depth if it
            // was found, shown first, as a GUI takes the last first line it
            // read for the move played; else the last depth's, already shown.
            if (i > 0) {
                PlayBestLine(p, &Lines[0]);
                PrintRootLine(p, &Lines[0]);
            } else if (depth > 1) {
                PlayBestLine(p, &Lines[0]);
            }
            break;
        }
        // Best first; the root moves follow the lines' order.
        std::stable_sort(Lines, Lines + lines,
                         [](const RootLine& a, const RootLine& b) { return a.score > b.score; });
        for (int k = 0; k < lines; k++) {
            MoveRootMoveTo(p, Lines[k].moves[1], k);
            p->rootScores[k] = Lines[k].score;
            previous[k] = Lines[k].score;
        }
        PlayBestLine(p, &Lines[0]);
        // The lines asked for, numbered when more than one was asked for.
        const int shown = std::min(lines, ReportedLines);
        for (int k = 0; k < shown; k++)
            PrintInfoLine(p, depth, Lines[k].selDepth, ReportedLines > 1 ? k + 1 : 0, Lines[k].score,
                          Lines[k].alpha, Lines[k].beta, Lines[k].moves[1], Lines[k].moves, Lines[k].length);
        if (IterationsEnd(p, Lines[0].score)) break;
    }
    SeveralLines = false;
}

// Helpers leave out some depths, each in its own pattern (blocks of one to
// four depths searched, then as many left out), so that at any time the
// threads work on different depths and some run ahead of the main thread,
// filling the table for it.
static bool SkipsDepth(int threadIndex, int depth) {
    static constexpr int BlockSize[20] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
    static constexpr int BlockPhase[20] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};
    const int i = (threadIndex - 1) % 20;
    return (depth + BlockPhase[i]) / BlockSize[i] % 2 != 0;
}

// Each thread's deepest iteration of this search that ended inside its
// window, written by that thread alone and read by the main thread once the
// helpers have parked.
struct CompletedIteration {
    int depth;  // 0: none yet
    RootLine line;
};
static CompletedIteration Completed[MaxSearchThreads];
static int IsLegalRootMove(Position* p, Move move);

static void KeepCompletedIteration(const Position* p, int depth, int score, int alpha, int beta) {
    CompletedIteration* c = &Completed[p->threadIndex];
    // A helper held for an option starts again from depth 1.
    if (depth <= c->depth || !p->bestMove || p->pv[1] != p->bestMove) return;
    c->depth = depth;
    KeepLine(p, &c->line, score, alpha, beta);
}

// The main thread plays its last completed iteration's move unless a helper
// completed a deeper one: then the deepest (the best score among equals),
// reported as its own line first. A search stopped by the clock mostly
// stops inside an iteration, whose work is otherwise lost.
static void PlayDeepestLine(Position* p, int helpers) {
    const CompletedIteration* chosen = nullptr;
    int depth = Completed[0].depth;
    for (int i = 1; i <= helpers; i++) {
        const CompletedIteration* c = &Completed[i];
        if (!c->depth || c->depth < depth) continue;
        // "go depth N" is answered at depth N, as by one thread.
        if (SearchLimits.hasDepth && c->depth > SearchLimits.depth) continue;
        const bool better = c->depth > depth || (chosen && c->line.score > chosen->line.score);
        if (!better || !IsLegalRootMove(p, c->line.moves[1])) continue;
        chosen = c;
        depth = c->depth;
    }
    if (!chosen || chosen->line.moves[1] == p->bestMove) return;
    const RootLine& line = chosen->line;
    PlayBestLine(p, &line);
    NoteReply(line.moves, line.length);
    PrintInfoLine(p, chosen->depth, line.selDepth, 0, line.score, line.alpha, line.beta, line.moves[1],
                  line.moves, line.length);
}

void IterativeDeepening(Position* p) {
    // A helper searches on until the main thread stops, ends nothing and
    // prints nothing.
    const bool helper = p->threadIndex != 0;
    if (!helper && RootLineCount > 0) return IterateLines(p, RootLineCount);
    const int first = EngineOptions.firstAspirationWindow;
    int alpha = -MateValue, beta = MateValue;
    for (int depth = 1;; depth++) {
        if (helper && SkipsDepth(p->threadIndex, depth)) continue;
        if (!helper && SearchLimits.hasDepth && depth > SearchLimits.depth) return;
        if (InterfaceMode == ModeConsole && !helper) {
            PrintOut("          +-------------------------+  \n");
            PrintOut("+=========| SEARCHING WITH DEPTH %2.2d |=========+\n", depth);
            PrintOut("          +-------------------------+  \n");
        }
        int score = 0;
        if (!SearchOneDepth(p, depth, 0, &alpha, &beta, &score)) return;
        if (HelperCount() > 0) KeepCompletedIteration(p, depth, score, alpha, beta);
        if (!helper && p->pv[1] == p->bestMove) NoteReply(p->pv, p->pvLength);
        alpha = score - first;
        beta = score + first;
        if (IterationsEnd(p, score)) return;
    }
}

// ---------------------------------------------------------------------------
// Strength levels. A weakened engine searches a node budget that grows with
// the level, finds its best few root moves with exact scores, and plays one
// of those within a margin of the best at random: weaker as a person is, by
// seeing less and choosing a little loosely, and never the same game twice.

constexpr int StrengthLines = 4;

bool StrengthLimited() {
    return InterfaceMode == ModeUci && EngineOptions.limitStrength &&
           EngineOptions.elo < FindEngineOption("UCI_Elo")->max;
}

// Node budget and margin by level: the nodes double every 100 points of
// level from 1350 up, every 150 below and every 225 below 1100, as at such
// small budgets a doubling is worth more between two weakened engines. The
// margin closes towards the top.
int64_t StrengthNodes(int elo) {
    struct Stretch {
        int from, to;
        double perDoubling;
    };
    constexpr Stretch Stretches[] = {{800, 1100, 225}, {1100, 1350, 150}, {1350, 1 << 30, 100}};
    double doublings = 0;
    for (const Stretch& s : Stretches)
        if (elo > s.from) doublings += (std::min(elo, s.to) - s.from) / s.perDoubling;
    return int64_t(StrengthBaseNodes * std::exp2(doublings));
}

int StrengthMargin(int elo) {
    const int margin = (StrengthTopElo - elo) * StrengthMarginSlope / 100;
    return margin > 0 ? margin : 0;
}

void ApplyStrengthLimit(SearchLimitSet* limits) {
    if (!StrengthLimited()) return;
    const int64_t budget = StrengthNodes(EngineOptions.elo);
    if (!limits->hasNodes || limits->nodes > budget) limits->nodes = budget;
    limits->hasNodes = true;
}

// Its own generator, seeded once from the clock and an address, so that two
// engines started together do not choose alike.
static uint64_t StrengthRandom() {
    static uint64_t state = 0;
    if (state == 0) {
        int local = 0;
        state = (uint64_t(PlatformTimeSeconds()) << 20) ^ uint64_t(PlatformMilliseconds()) ^
                uint64_t(reinterpret_cast<uintptr_t>(&local)) ^ 0x9E3779B97F4A7C15ULL;
    }
    // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Among the lines within the margin of the best, the closer a line the
// likelier: its weight is what is left of the margin, plus one. A mate
// found is never let go.
static void ChooseWeakerLine(Position* p) {
    const int lines = std::min(RootLineCount, MaxLines);
    const int margin = StrengthMargin(EngineOptions.elo);
    int best = -MateValue;
    for (int k = 0; k < lines; k++)
        if (Lines[k].moves[1] == p->bestMove) best = Lines[k].score;
    if (best == -MateValue || std::abs(best) > MateBound) return;
    int64_t total = 0;
    int64_t weights[MaxLines] = {};
    for (int k = 0; k < lines; k++) {
        const int gap = best - Lines[k].score;
        if (Lines[k].depth == 0 || Lines[k].length < 1 || gap < 0 || gap > margin ||
            std::abs(Lines[k].score) > MateBound)
            continue;
        weights[k] = margin - gap + 1;
        total += weights[k];
    }
    if (total == 0) return;
    int64_t pick = int64_t(StrengthRandom() % uint64_t(total));
    for (int k = 0; k < lines; k++) {
        if (pick < weights[k]) {
            // The line chosen is shown as the first line, so that a GUI
            // shows the move it is given.
            if (Lines[k].moves[1] != p->bestMove) PrintRootLine(p, &Lines[k]);
            PlayBestLine(p, &Lines[k]);
            return;
        }
        pick -= weights[k];
    }
}

// ---------------------------------------------------------------------------
// A whole search

// A root move the side to move may play: pseudo-legal, no king capture, and
// not leaving its own king attacked.
static int IsLegalRootMove(Position* p, Move move) {
    if (!move) return 0;
    bool listed = false;
    for (int i = 0; i < p->rootMoveCount && !listed; i++) listed = p->rootMoves[i] == move;
    return listed && KeepsKingSafe(p, move);
}

void RunSearch(Position* p, const Move* only, int onlyCount) {
    // Start: clock, counters, the castling rights the evaluation compares
    // with, and the root moves.
    SearchStart = SearchClock();
    // Only this search's findings may end a console game, never a status
    // left by an earlier search or set-up.
    p->gameStatus = StatusRunning;
    p->nodes = 0;
    Searching = 1;
    StopCommanded = 0;
    MateLimitReached = 0;
    p->rootAlreadymoved[0] = p->alreadymoved[0];
    p->rootAlreadymoved[1] = p->alreadymoved[1];
    if (onlyCount > 0) {
        std::memcpy(p->rootMoves, only, sizeof(Move) * size_t(onlyCount));
        p->rootMoveCount = onlyCount;
    } else {
        p->rootMoveCount = GenerateN(p, p->rootMoves, GenerateAP(p, p->rootMoves, 0));
    }

    // What to play if no iteration completes: the first legal move, never a
    // move left from an earlier search.
    Move fallback = 0;
    int legalCount = 0;
    for (int i = 0; i < p->rootMoveCount; i++) {
        if (!IsLegalRootMove(p, p->rootMoves[i])) continue;
        if (!fallback) fallback = p->rootMoves[i];
        legalCount++;
    }
    // Several lines for a GUI that asks for them, one per legal move at most;
    // a weakened engine searches a few to choose among.
    const int asked = InterfaceMode == ModeUci ? EngineOptions.multiPv : 1;
    const int lines = StrengthLimited() ? std::max(asked, StrengthLines) : asked;
    ReportedLines = asked;
    RootLineCount = lines > 1 && legalCount > 0 ? std::min({lines, legalCount, MaxLines}) : 0;
    p->bestMove = 0;
    // Nor does a report show the line of an earlier search or position.
    p->pvLength = 0;
    HelperNodesSeen = 0;
    KnownReplyCount = 0;

    // The helpers of this search; an option may change their number once
    // it ends.
    const int helpers = HelperCount();
    for (CompletedIteration& c : Completed) c.depth = 0;

    // The iterations, the helpers' beside the main thread's; in the console a
    // key press may end them.
    StartHelpers(p);
    if (InterfaceMode == ModeConsole) PlatformBeginKeyWatch();
    IterativeDeepening(p);
    if (InterfaceMode == ModeConsole) PlatformEndKeyWatch();
    StopHelpers();
    // The console shows the main thread's iterations as they end and plays
    // the line it showed.
    if (helpers > 0 && InterfaceMode == ModeUci && RootLineCount == 0) PlayDeepestLine(p, helpers);
    if (StrengthLimited() && RootLineCount > 1) ChooseWeakerLine(p);
    if (!IsLegalRootMove(p, p->bestMove)) p->bestMove = fallback;
}
