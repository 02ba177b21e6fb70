// eval_pawns.cpp - pawn structure: the file scan whose counts king safety and
// the rooks read, and the per-pawn terms with the pawn table.
#include "board/bitboard.h"
#include "eval/eval.h"
#include "eval/eval_work.h"
#include "types.h"

#include <cstdlib>
#include <initializer_list>

namespace {
// Indexed by the pawn's relative rank (a pawn stands on 1 to 6).
constexpr int PassedPawnBonus[8] = {0, 2, 10, 20, 40, 60, 70, 0};
constexpr int BlockedPassedPawn[8] = {0, 0, -8, -16, -32, -45, -58, 0};
constexpr int KingSupportBonus[8] = {0, 0, 0, 0, 10, 50, 80, 0};
constexpr int CoveredPawnBonus[8] = {0, 0, 4, 6, 8, 12, 16, 0};
constexpr int TwinPawnBonus[8] = {0, 0, 1, 2, 3, 4, 7, 0};

constexpr int DoubledPawnPenalty = -10;  // per pawn of a file holding two or more
constexpr int IsolatedPawnPenalty = -20;
constexpr int CoveredPassedPawnOnSeventh = 90;  // replaces the cover table there

// Wing of each file (-1: the centre files belong to none) and the outer files
// whose home pawns make the king's refuge.
constexpr int FileWing[8] = {Queenside, Queenside, Queenside, -1, -1, Kingside, Kingside, Kingside};
constexpr bool OuterFile[8] = {true, true, false, false, false, false, true, true};

constexpr Bitboard FileABits = 0x0101010101010101ULL;
constexpr Bitboard NeighbourFiles(int f) {
    return (f > 0 ? FileABits << (f - 1) : 0) | (f < 7 ? FileABits << (f + 1) : 0);
}
constexpr Bitboard AdjacentFiles[8] = {NeighbourFiles(0), NeighbourFiles(1), NeighbourFiles(2),
                                       NeighbourFiles(3), NeighbourFiles(4), NeighbourFiles(5),
                                       NeighbourFiles(6), NeighbourFiles(7)};

// A file's home square for the side's pawn, and the square one step ahead.
constexpr int SecondRankSquare(int side, int f) { return side == White ? A2 + f : A7 + f; }
constexpr int ThirdRankSquare(int side, int f) { return side == White ? A3 + f : A6 + f; }
}  // namespace

void ScanPawnFiles(const Position* p, PawnScan* w) {
    for (int f = 0; f < 8; f++) {
        const int wing = FileWing[f];
        const Bitboard file = FileMask[f];
        if (!((p->pieces[Pawn][White] | p->pieces[Pawn][Black]) & file)) {
            if (wing >= 0) {
                w->openLines[wing]++;
                if (OuterFile[f]) w->refugeBroken[White][wing] = w->refugeBroken[Black][wing] = 1;
            }
            continue;
        }
        for (int side : {White, Black}) {
            const Bitboard own = p->pieces[Pawn][side] & file;
            // Most files hold at most one pawn of a side: count only beyond that.
            const int n = !own ? 0 : !(own & (own - 1)) ? 1 : CountBits(own);
            w->pawnsOnFile[side][f] = n;
            if (n >= 2) w->multiPawn[side] += DoubledPawnPenalty * n;
            if (wing < 0) continue;
            if (n == 0) {
                w->halfOpenLines[side][wing]++;
                if (OuterFile[f]) w->refugeBroken[side][wing] = 1;
            } else if (!(own & SquareMask[SecondRankSquare(side, f)])) {
                // A pawn still at home keeps the file closed, whatever else stands on it.
                w->advancedPawns[side][wing] += (own & SquareMask[ThirdRankSquare(side, f)]) ? 1 : 2;
                if (OuterFile[f]) w->refugeBroken[side][wing] = 1;
            }
        }
    }
}

void EvaluatePawns(const Position* p, EvalWork* w, int side, int explain) {
    const int enemy = !side;
    const Bitboard own = p->pieces[Pawn][side];
    const Bitboard theirs = p->pieces[Pawn][enemy];
    const int kingSquare = p->kingSquare[side];
    const int kingFile = File(kingSquare);
    const int kingRank = RelativeRank(side, kingSquare);

    int score = w->pawnFiles->multiPawn[side];
    if (explain && score) ExplainScore("multi-pawn(s)", -1, side, score);

    int tableSum = 0;
    FOR_EACH_SQUARE(sq, own) {
        const int f = File(sq);
        const int r = RelativeRank(side, sq);
        tableSum += PawnTable[side][sq];

        if (!(own & AdjacentFiles[f])) {
            score += IsolatedPawnPenalty;
            if (explain) ExplainScore("isolated pawn", sq, side, IsolatedPawnPenalty);
        }

        const bool passed = !(theirs & (FileMask[f] | AdjacentFiles[f]) & AheadMask[side][r]);
        if (passed) {
            w->passedFiles[side] |= uint8_t(1 << f);
            score += PassedPawnBonus[r];
            if (explain && PassedPawnBonus[r]) ExplainScore("passed pawn", sq, side, PassedPawnBonus[r]);
            // PawnPush is empty for a pawn a FEN put on its last rank.
            if (p->sidePieces[enemy] & PawnPush[sq][side]) {
                score += BlockedPassedPawn[r];
                if (explain && BlockedPassedPawn[r])
                    ExplainScore("blocked passed pawn", sq, side, BlockedPassedPawn[r]);
            }
            if ((kingFile == f - 1 || kingFile == f + 1) && kingRank >= r) {
                score += KingSupportBonus[r];
                if (explain && KingSupportBonus[r])
                    ExplainScore("king's support for passed pawn", sq, side, KingSupportBonus[r]);
            }
        }

        // Own pawns on the two squares diagonally behind; one is as good as two.
        if (own & PawnAttacks[sq][enemy]) {
            if (passed && r == 6) {
                score += CoveredPassedPawnOnSeventh;
                if (explain)
                    ExplainScore("covered passed pawn on 7th rank", sq, side, CoveredPassedPawnOnSeventh);
            } else {
                score += CoveredPawnBonus[r];
                if (explain && CoveredPawnBonus[r])
                    ExplainScore(passed ? "covered passed pawn" : "covered pawn", sq, side,
                                 CoveredPawnBonus[r]);
            }
        }

        if (own & AdjacentFiles[f] & RankMask[Rank(sq)]) {
            score += TwinPawnBonus[r];
            if (explain && TwinPawnBonus[r]) ExplainScore("twin pawn", sq, side, TwinPawnBonus[r]);
        }
    }

    score += tableSum;
    if (explain && tableSum) ExplainScore("PAWN positional table sum", -1, side, tableSum);
    w->score[side] += score;
}

// ---------------------------------------------------------------------------
// The pawn table. Pawn structures repeat across a search far more often than
// whole positions: what depends on the pawns alone is kept per structure. An
// entry holds both pawn sets, so a hit is never a different structure.

struct PawnEntry {
    Bitboard pawns[2];
    PawnScan scan;
    Bitboard passed[2];    // the passed pawns
    int32_t structure[2];  // multi-pawn, isolated, passed, covered and twin terms and the table sum
    uint8_t passedFiles[2];
};

namespace {
constexpr int PawnTableSize = 1024;  // about 90 kB: stays in the second-level cache
static_assert((PawnTableSize & (PawnTableSize - 1)) == 0);
}  // namespace

// Each search thread has a table of its own: no entry is ever shared.
struct PawnCache {
    PawnEntry entries[PawnTableSize];
    bool filled;  // some entry filled since the last reset
};

PawnCache MainPawnCache;

namespace {
PawnCache* PawnCaches[MaxSearchThreads] = {&MainPawnCache};

// The terms EvaluatePawns adds that depend on the pawns alone.
int PawnStructure(const Position* p, const PawnScan* scan, int side, Bitboard* passedPawns) {
    const int enemy = !side;
    const Bitboard own = p->pieces[Pawn][side];
    const Bitboard theirs = p->pieces[Pawn][enemy];
    int score = scan->multiPawn[side];
    Bitboard passedSet = 0;
    FOR_EACH_SQUARE(sq, own) {
        const int f = File(sq);
        const int r = RelativeRank(side, sq);
        score += PawnTable[side][sq];
        if (!(own & AdjacentFiles[f])) score += IsolatedPawnPenalty;
        const bool passed = !(theirs & (FileMask[f] | AdjacentFiles[f]) & AheadMask[side][r]);
        if (passed) {
            passedSet |= SquareMask[sq];
            score += PassedPawnBonus[r];
        }
        if (own & PawnAttacks[sq][enemy])
            score += passed && r == 6 ? CoveredPassedPawnOnSeventh : CoveredPawnBonus[r];
        if (own & AdjacentFiles[f] & RankMask[Rank(sq)]) score += TwinPawnBonus[r];
    }
    *passedPawns = passedSet;
    return score;
}

const PawnEntry* PawnEntryFor(const Position* p, PawnCache* table) {
    PawnEntry* entry = &table->entries[p->pawnKey & (PawnTableSize - 1)];
    if (entry->pawns[White] == p->pieces[Pawn][White] && entry->pawns[Black] == p->pieces[Pawn][Black])
        return entry;
    table->filled = true;
    entry->pawns[White] = p->pieces[Pawn][White];
    entry->pawns[Black] = p->pieces[Pawn][Black];
    entry->scan = PawnScan{};
    ScanPawnFiles(p, &entry->scan);
    for (int side : {Black, White}) {
        entry->structure[side] = PawnStructure(p, &entry->scan, side, &entry->passed[side]);
        uint8_t files = 0;
        FOR_EACH_SQUARE(sq, entry->passed[side]) files |= uint8_t(1 << File(sq));
        entry->passedFiles[side] = files;
    }
    return entry;
}
}  // namespace

static void ResetPawnCache(PawnCache* table) {
    // A zeroed entry holds no pawns at all, which only a board without pawns
    // matches, and that board's pawn key is 0: only the first slot needs a
    // mark. A table never filled stays untouched until used.
    if (table->filled)
        for (PawnEntry& e : table->entries) e.pawns[White] = e.pawns[Black] = 0;
    table->entries[0].pawns[White] = table->entries[0].pawns[Black] = ~Bitboard(0);
    table->filled = false;
}

void ResetPawnTables() {
    for (PawnCache* table : PawnCaches)
        if (table) ResetPawnCache(table);
}

PawnCache* AttachPawnTable(int threadIndex) {
    if (threadIndex < 0 || threadIndex >= MaxSearchThreads) return nullptr;
    if (PawnCaches[threadIndex]) return PawnCaches[threadIndex];
    // Fresh zeroed memory: its pages cost nothing until the thread uses them.
    auto* table = static_cast<PawnCache*>(std::calloc(1, sizeof(PawnCache)));
    if (!table) return nullptr;
    ResetPawnCache(table);
    PawnCaches[threadIndex] = table;
    return table;
}

void DetachPawnTable(int threadIndex) {
    if (threadIndex <= 0 || threadIndex >= MaxSearchThreads) return;
    std::free(PawnCaches[threadIndex]);
    PawnCaches[threadIndex] = nullptr;
}

const PawnEntry* ScanPawnFilesCached(const Position* p, PawnCache* table, EvalWork* w) {
    const PawnEntry* entry = PawnEntryFor(p, table);
    w->pawnFiles = &entry->scan;
    return entry;
}

void EvaluatePawnsCached(const Position* p, const PawnEntry* entry, EvalWork* w, int side) {
    const int enemy = !side;
    const int kingSquare = p->kingSquare[side];
    const int kingFile = File(kingSquare);
    const int kingRank = RelativeRank(side, kingSquare);
    int score = entry->structure[side];
    w->passedFiles[side] |= entry->passedFiles[side];
    // What the pawns alone do not decide: pieces in front of a passed pawn
    // and the king beside it.
    FOR_EACH_SQUARE(sq, entry->passed[side]) {
        const int f = File(sq);
        const int r = RelativeRank(side, sq);
        if (p->sidePieces[enemy] & PawnPush[sq][side]) score += BlockedPassedPawn[r];
        if ((kingFile == f - 1 || kingFile == f + 1) && kingRank >= r) score += KingSupportBonus[r];
    }
    w->score[side] += score;
}
