// search_tree.cpp - the search's heart, the tree: move order, table answers,
// the quiescence search and the alpha-beta node.
//
// A node may read a line. Every (PollInterval + 1)-th node entry of the main
// thread polls, and the poll sorts a UCI line it reads; no command handler
// runs under a node. Of what the poll does, these change what the tree
// reads: "stop" (and the end of input) clears Searching; "ponderhit" puts
// the go line's limits in force (the time and node limits read here);
// "setoption", handed to the protocol layer, may resize or clear the table
// (Hash, Clear Hash), rebuild the king-danger table the evaluation reads
// (KingSafety...), or change the aspiration windows the next depth reads;
// the helpers are held while an option changes. "isready" only answers.
// "quit", "go", "position" and "ucinewgame" stop the search and wait in its
// inbox until it has returned.
#include <cstdint>
#include <cstring>

#include "board/rules.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

// A pawn stepping onto its seventh rank is searched this much deeper.
constexpr int SeventhRankExtension = 2;

// Order scores: captures by victim, then killers, recaptures, the table's move.
constexpr int OrderCaptureFactor = 10;
constexpr int OrderKiller2 = 100;
constexpr int OrderKiller1 = 200;
constexpr int OrderRecapture = 250;
constexpr int OrderHashMove = 300;

// How many moves ahead of the one being searched the children's table
// entries are fetched: enough to cover a memory access with a quiescence
// search or two, few enough not to fetch for moves a cut-off never reaches.
constexpr int PrefetchAhead = 2;
// The shallowest node whose moves the threads tell each other about.
constexpr int SharedDepth = 3;

// ---------------------------------------------------------------------------
// Shared node steps

int DrawnByRule(Position* p) {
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

// The table's word on a node: its move, for the ordering, and an answer
// when an entry at least minDepth deep settles the node within the window.
static inline bool TableSettles(HashKey key, int alpha, int beta, int minDepth, Move* hashMove, int* answer) {
    HashProbe entry;
    if (!ProbeHash(key, &entry)) return false;
    *hashMove = entry.move;
    return entry.depth >= minDepth && TableAnswers(&entry, alpha, beta, answer);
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
void SortByScore(Move* moves, int32_t* scores, int count) {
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
static void OrderMoves(const SearchThread* t, Move* moves, int count, Move hashMove) {
    const Position* p = t->position;
    Move ranked[MaxMoves];
    int32_t scores[MaxMoves];
    int rankedCount = 0, unranked = 0;
    const int ply = p->ply;
    const Move killer1 = t->killer1[ply], killer2 = t->killer2[ply];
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

static int IsSeventhRankPawnMove(const Position* p, Move m) {
    return MovePiece(m) == Pawn && Rank(MoveDst(m)) == (p->sideToMove == White ? 6 : 1);
}

// What a node has found so far: its window, and the bound and the move it
// stores.
struct NodeResult {
    HashKey key;
    int alpha, beta;
    int bound;
    Move best;
};

// The step both searches take once a move has its score: a cut or a stop
// ends the node with beta (the cut stored while the search goes on; true is
// returned), a better score raises alpha and makes the move the ply's first
// killer. The quiescence search moves the first killer to second even when
// the move is that killer already, so that both then hold it; the main
// search keeps its two killers apart.
static inline bool ScoreEndsNode(SearchThread* t, NodeResult* node, Move m, int score, int storeDepth,
                                 bool killersApart) {
    Position* p = t->position;
    if (score >= node->beta) {
        if (Searching) StoreHash(node->key, BoundLower, node->beta, m, storeDepth);
        LeaveNode(p);
        return true;
    }
    if (!Searching) {
        LeaveNode(p);
        return true;
    }
    if (score > node->alpha) {
        node->alpha = score;
        node->bound = BoundExact;
        node->best = m;
        if (!killersApart || t->killer1[p->ply] != m) {
            t->killer2[p->ply] = t->killer1[p->ply];
            t->killer1[p->ply] = m;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Quiescence: captures and promotions, or every move when in check.

int Quiescence(SearchThread* t, int alpha, int beta) {
    Position* p = t->position;
    // 1. Count the node; poll now and then.
    CountNode(t);
    // 2. Stopped.
    if (!Searching) return 0;
    // 3. Node limit: the node still finishes, as a stopped one.
    if (NodeLimitReached(t)) Searching = 0;
    // 4. Draws by rule.
    if (DrawnByRule(p)) return 0;
    // 5. Table: any stored depth answers here.
    const HashKey nodeKey = p->hashKey ^ ZobristKeys.sideKey;
    Move hashMove = 0;
    int answer;
    if (TableSettles(nodeKey, alpha, beta, 0, &hashMove, &answer)) return answer;
    // 6. Ply limit: the per-ply arrays end here.
    if (p->ply >= MaxSearchPly) {
        const SearchReporter* reporter = t->run ? t->run->reporter : nullptr;
        if (reporter && reporter->plyLimitReached) reporter->plyLimitReached(t->nodes);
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
        const int standPat = -EvaluateIn(p, t->pawnCache);
        // The deepest ply that reached an evaluation.
        if (t->selDepth < p->ply) t->selDepth = p->ply;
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
    OrderMoves(t, moves, count, hashMove);
    for (int i = 0; i < count && i < PrefetchAhead; i++) PrefetchHash(KeyAfterHint(p, moves[i]));
    // 10. The moves.
    NodeResult node = {nodeKey, alpha, beta, BoundUpper, 0};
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
                score = -Quiescence(t, -beta, -node.alpha);
            UndoMove(p, &backup);
        }
        if (ScoreEndsNode(t, &node, m, score, 0, false)) return beta;
    }
    // 11. Store and return.
    if (storeAllowed && Searching)
        StoreHash(nodeKey, node.bound, node.alpha, node.bound == BoundExact ? node.best : 0, 0);
    LeaveNode(p);
    return node.alpha;
}

// ---------------------------------------------------------------------------
// Alpha-beta: fail-hard, principal-variation windows, killers and one
// extension.

int AlphaBeta(SearchThread* t, int alpha, int beta, int depth) {
    Position* p = t->position;
    // 1. Count the node; poll now and then.
    CountNode(t);
    // 2. Node limit.
    if (NodeLimitReached(t)) {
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
    int answer;
    if (TableSettles(nodeKey, alpha, beta, depth, &hashMove, &answer)) return answer;
    // Horizon. A line that extensions carry down to the ply limit ends there
    // too, where the quiescence search's own limit takes over, so no per-ply
    // array is ever indexed past its end.
    if (depth == 0 || p->ply >= MaxSearchPly) return Quiescence(t, alpha, beta);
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
    OrderMoves(t, moves, count, hashMove);
    for (int i = 0; i < count && i < PrefetchAhead; i++) PrefetchHash(KeyAfterHint(p, moves[i]));
    // 9. The moves.
    NodeResult node = {nodeKey, alpha, beta, BoundUpper, 0};
    bool storeAllowed = true;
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
                if (i > 0 && i < listed && SearchedElsewhere(t, child)) {
                    moves[count++] = m;
                    continue;
                }
                MarkSearching(t, child);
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
                } else if (node.bound == BoundExact) {
                    // Once a move has raised alpha, a null window proves most
                    // moves worse cheaply; only a move that lands inside the
                    // window is searched again in full.
                    score = -AlphaBeta(t, -node.alpha - 1, -node.alpha, effDepth - 1);
                    if (score > node.alpha && score < beta)
                        score = -AlphaBeta(t, -beta, -node.alpha, effDepth - 1);
                } else {
                    score = -AlphaBeta(t, -beta, -node.alpha, effDepth - 1);
                }
                UndoMove(p, &backup);
            }
            if (shared) UnmarkSearching(t, child);
        }
        if (ScoreEndsNode(t, &node, m, score, effDepth, true)) return beta;
    }
    // 10. Stalemate: moves, none legal, not in check.
    if (count > 0 && legalCount == 0 && !inCheck) node.alpha = 0;
    // 11. Store and return.
    if (storeAllowed)
        StoreHash(nodeKey, node.bound, node.alpha, node.bound == BoundExact ? node.best : 0, effDepth);
    LeaveNode(p);
    return node.alpha;
}
