// eval.cpp - Evaluate: the order of work, the game phase, the material and
// the final balance with its sign; the terms live in the eval_*.cpp units.
#include "eval/eval.h"
#include "eval/eval_work.h"
#include "types.h"

namespace {
// Until this many half-moves have been played the game counts as opening.
constexpr int OpeningPlies = 42;
// Both sides below this much material (kings not counted) is an endgame.
constexpr int EndgameMaterial = 2000;

int GamePhase(const Position* p) {
    if (p->gamePly < OpeningPlies) return PhaseOpening;
    // Any piece at all on a minor home square means development is unfinished.
    if ((p->sidePieces[White] & MinorHomeSquares[White]) || (p->sidePieces[Black] & MinorHomeSquares[Black]))
        return PhaseOpening;
    if (p->material[White] < EndgameMaterial && p->material[Black] < EndgameMaterial) return PhaseEndgame;
    return PhaseMiddlegame;
}
}  // namespace

static int EvaluateWith(Position* p, int explain, PawnCache* pawnCache) {
    // 1. The phase comes first: king safety and the bishops read it.
    p->phase = GamePhase(p);
    EvalWork work = {};

    // 2. Material is kept by the moves; it is only reported here.
    if (explain) {
        ExplainHeader("MATERIAL");
        ExplainScore("total white material", -1, White, p->material[White]);
        ExplainScore("total black material", -1, Black, p->material[Black]);
    }

    // 3. The per-file pawn counts that king safety and the rooks read. The
    // report walks the pawns itself; the search takes them from the table.
    const PawnEntry* pawnEntry = nullptr;
    PawnScan reportScan;
    if (explain) {
        reportScan = PawnScan{};
        ScanPawnFiles(p, &reportScan);
        work.pawnFiles = &reportScan;
    } else {
        pawnEntry = ScanPawnFilesCached(p, pawnCache, &work);
    }

    // 4. King safety.
    if (explain) ExplainHeader("P_WHITE KING");
    EvaluateKingSafety(p, &work, White, explain);
    if (explain) ExplainHeader("P_BLACK KING");
    EvaluateKingSafety(p, &work, Black, explain);

    // 5. Pawn terms; they leave the passed-pawn files for the rooks.
    if (explain) {
        ExplainHeader("P_WHITE PAWNS");
        EvaluatePawns(p, &work, White, explain);
        ExplainHeader("P_BLACK PAWNS");
        EvaluatePawns(p, &work, Black, explain);
    } else {
        EvaluatePawnsCached(p, pawnEntry, &work, White);
        EvaluatePawnsCached(p, pawnEntry, &work, Black);
    }

    // 6. Pieces, kind by kind, White before Black under one header.
    if (explain) ExplainHeader("KNIGHTS");
    EvaluateKnights(p, &work, White, explain);
    EvaluateKnights(p, &work, Black, explain);
    if (explain) ExplainHeader("BISHOPS");
    EvaluateBishops(p, &work, White, explain);
    EvaluateBishops(p, &work, Black, explain);
    if (explain) ExplainHeader("ROOKS");
    EvaluateRooks(p, &work, White, explain);
    EvaluateRooks(p, &work, Black, explain);
    if (explain) ExplainHeader("QUEENS");
    EvaluateQueens(p, &work, White, explain);
    EvaluateQueens(p, &work, Black, explain);

    // 7. Totals, White minus Black.
    const int materialBalance = p->material[White] - p->material[Black];
    const int positionBalance = work.score[White] - work.score[Black];
    const int total = materialBalance + positionBalance;
    if (explain) {
        ExplainHeader("CONCLUSION");
        ExplainScore("total material balance", -1, ColourBoth, materialBalance);
        ExplainScore("total position balance", -1, ColourBoth, positionBalance);
        ExplainHeader("");
        ExplainScore("overall balance", -1, ColourBoth, total);
    }

    // 8. Seen from the side that made the last move; the quiescence search
    // negates it for the side to move.
    return p->sideToMove == Black ? total : -total;
}

int Evaluate(Position* p, int explain) { return EvaluateWith(p, explain, &MainPawnCache); }

int EvaluateIn(Position* p, PawnCache* pawnCache) { return EvaluateWith(p, 0, pawnCache); }

void InitEvalTables() {
    ResetPawnTables();
    BuildEvalTables();
}
