// eval_pieces.cpp - the terms of knights, bishops, rooks and queens, each
// kind closing with the sum of its piece-square table.
#include "board/bitboard.h"
#include "eval/eval.h"
#include "eval/eval_work.h"
#include "types.h"

namespace {
constexpr int CagedBishopPenalty = -12;
constexpr int BishopPairBonus = 25;
constexpr int FianchettoBonus = 20;
constexpr int EndgameBishopBonus = 10;  // per bishop
constexpr int RookOpenFileBonus = 20;
constexpr int RookHalfOpenFileBonus = 5;
constexpr int SingleRookSeventhBonus = 25;
constexpr int ReinforcedRookSeventhBonus = 40;
constexpr int RookSeventhAbsoluteBonus = 15;
constexpr int RookSupportsPassedPawnBonus = 10;
constexpr int QueenReinforcesRookBonus = 20;
constexpr int EarlyQueenPenalty = -17;

// Per side, Black first.
constexpr int SeventhRank[2] = {1, 6};  // the relative seventh rank
constexpr int BackRank[2] = {7, 0};
constexpr int QueensideBishopHome[2] = {C8, C1};
constexpr int KingsideBishopHome[2] = {F8, F1};
constexpr int QueensideCageGap[2] = {C7, C2};  // the square the cage needs empty of own pawns
constexpr int KingsideCageGap[2] = {F7, F2};
constexpr int QueensideFianchettoPawn[2] = {B6, B3};
constexpr int KingsideFianchettoPawn[2] = {G6, G3};
constexpr int QueenHome[2] = {D8, D1};

// Own pawns on the two squares diagonally behind sq.
inline int PawnDefenders(const Position* p, int side, int sq) {
    // Two squares at most: no need for a full bit count.
    const Bitboard defenders = p->pieces[Pawn][side] & PawnAttacks[sq][!side];
    return !defenders ? 0 : !(defenders & (defenders - 1)) ? 1 : 2;
}
// An enemy pawn on one of the two squares diagonally ahead of sq.
inline bool EnemyPawnAttacks(const Position* p, int side, int sq) {
    return (p->pieces[Pawn][!side] & PawnAttacks[sq][side]) != 0;
}

// A heavy piece on the relative seventh counts when it keeps the enemy king
// on its back rank or has enemy pawns to eat there.
inline bool SeventhRankMatters(const Position* p, int side, int sq) {
    if (Rank(sq) != SeventhRank[side]) return false;
    return Rank(p->kingSquare[!side]) == BackRank[!side] ||
           (p->pieces[Pawn][!side] & RankMask[SeventhRank[side]]);
}
}  // namespace

void EvaluateKnights(const Position* p, EvalWork* w, int side, int explain) {
    int score = 0, tableSum = 0;
    FOR_EACH_SQUARE(sq, p->pieces[Knight][side]) {
        tableSum += KnightTable[side][sq];
        if (!EnemyPawnAttacks(p, side, sq)) {
            const int outpost = OutpostTable[side][sq] * PawnDefenders(p, side, sq);
            score += outpost;
            if (explain && outpost) ExplainScore("knight outpost", sq, side, outpost);
        }
    }
    score += tableSum;
    if (explain && tableSum) ExplainScore("KNIGHT positional table sum", -1, side, tableSum);
    w->score[side] += score;
}

void EvaluateBishops(const Position* p, EvalWork* w, int side, int explain) {
    const Bitboard ownPawns = p->pieces[Pawn][side];
    int score = 0, tableSum = 0, bishops = 0;
    FOR_EACH_SQUARE(sq, p->pieces[Bishop][side]) {
        bishops++;
        tableSum += BishopTable[side][sq];

        if (!EnemyPawnAttacks(p, side, sq) && PawnDefenders(p, side, sq)) {
            const int outpost = OutpostTable[side][sq];
            score += outpost;
            if (explain && outpost) ExplainScore("bishop outpost", sq, side, outpost);
        }

        // Every square reached but those of own pieces, enemy king included.
        const int mobility = CountBits(DiagonalAttacks(p->allPieces, sq) & ~p->sidePieces[side]);
        score += mobility;
        if (explain && mobility) ExplainScore("bishop mobility", sq, side, mobility);

        const bool caged = (sq == QueensideBishopHome[side] &&
                            (ownPawns & BishopCageQueenside[side]) == BishopCageQueenside[side] &&
                            !(ownPawns & SquareMask[QueensideCageGap[side]])) ||
                           (sq == KingsideBishopHome[side] &&
                            (ownPawns & BishopCageKingside[side]) == BishopCageKingside[side] &&
                            !(ownPawns & SquareMask[KingsideCageGap[side]]));
        if (caged) {
            score += CagedBishopPenalty;
            if (explain) ExplainScore("bishop caged on baseline", sq, side, CagedBishopPenalty);
        }
    }

    if (bishops >= 2) {
        score += BishopPairBonus;
        if (explain) ExplainScore("bishop pair", -1, side, BishopPairBonus);
    }

    // Only a king on its back rank, on a wing, is sheltered by the fianchetto
    // on that wing; so at most one bonus per side.
    const int king = p->kingSquare[side];
    if (Rank(king) == BackRank[side]) {
        int pawnSquare = -1;
        if (File(king) <= 2 && (ownPawns & SquareMask[QueensideFianchettoPawn[side]]) &&
            (p->pieces[Bishop][side] & FianchettoQueenside[side]))
            pawnSquare = QueensideFianchettoPawn[side];
        else if (File(king) >= 5 && (ownPawns & SquareMask[KingsideFianchettoPawn[side]]) &&
                 (p->pieces[Bishop][side] & FianchettoKingside[side]))
            pawnSquare = KingsideFianchettoPawn[side];
        if (pawnSquare >= 0) {
            score += FianchettoBonus;
            if (explain) ExplainScore("fianchettoed bishop", pawnSquare, side, FianchettoBonus);
        }
    }

    if (p->phase == PhaseEndgame) {
        const int advantage = EndgameBishopBonus * bishops;
        score += advantage;
        if (explain && advantage) ExplainScore("endgame bishop advantage", -1, side, advantage);
    }

    score += tableSum;
    if (explain && tableSum) ExplainScore("BISHOP positional table sum", -1, side, tableSum);
    w->score[side] += score;
}

void EvaluateRooks(const Position* p, EvalWork* w, int side, int explain) {
    const int enemy = !side;
    const bool enemyKingOnBackRank = Rank(p->kingSquare[enemy]) == BackRank[enemy];
    int score = 0, tableSum = 0;
    FOR_EACH_SQUARE(sq, p->pieces[Rook][side]) {
        const int f = File(sq);
        tableSum += RookTable[side][sq];

        if (w->pawnFiles->pawnsOnFile[side][f] == 0) {
            if (w->pawnFiles->pawnsOnFile[enemy][f] == 0) {
                score += RookOpenFileBonus;
                if (explain) ExplainScore("rook on open line", sq, side, RookOpenFileBonus);
            } else {
                score += RookHalfOpenFileBonus;
                if (explain) ExplainScore("rook on half-open line", sq, side, RookHalfOpenFileBonus);
            }
        }

        if (SeventhRankMatters(p, side, sq)) {
            // The rank set ends on the first piece of either colour each way.
            const Bitboard rank = RankAttacksOf(p->allPieces, sq);
            if (rank & (p->pieces[Rook][side] | p->pieces[Queen][side])) {
                score += ReinforcedRookSeventhBonus;
                if (explain)
                    ExplainScore("reinforced rook on 7th/2nd rank", sq, side, ReinforcedRookSeventhBonus);
            } else {
                score += SingleRookSeventhBonus;
                if (explain) ExplainScore("single rook on 7th/2nd rank", sq, side, SingleRookSeventhBonus);
            }
            const Bitboard commanded = rank | SquareMask[sq];
            if (enemyKingOnBackRank && (commanded & SeventhRankEdgeA) && (commanded & SeventhRankEdgeH)) {
                score += RookSeventhAbsoluteBonus;
                if (explain)
                    ExplainScore("rook on 7th/2nd rank absolute", sq, side, RookSeventhAbsoluteBonus);
            }
        }

        if (w->passedFiles[side] & (1 << f)) {
            // The most advanced own pawn of the file is the passed one.
            const Bitboard filePawns = p->pieces[Pawn][side] & FileMask[f];
            const int pawn = side == White ? LastSquare(filePawns) : FirstSquare(filePawns);
            if (FileAttacksOf(p->allPieces, sq) & SquareMask[pawn]) {
                score += RookSupportsPassedPawnBonus;
                if (explain) ExplainScore("rook supports passed pawn", sq, side, RookSupportsPassedPawnBonus);
            }
        }
    }
    score += tableSum;
    if (explain && tableSum) ExplainScore("ROOK positional table sum", -1, side, tableSum);
    w->score[side] += score;
}

void EvaluateQueens(const Position* p, EvalWork* w, int side, int explain) {
    // Out early: a queen off its home square while any own piece still stands
    // on a minor home square.
    const bool tooEarly = (p->sidePieces[side] & MinorHomeSquares[side]) &&
                          !(p->pieces[Queen][side] & SquareMask[QueenHome[side]]);
    int score = 0, tableSum = 0;
    FOR_EACH_SQUARE(sq, p->pieces[Queen][side]) {
        tableSum += QueenTable[side][sq];

        if (SeventhRankMatters(p, side, sq) && (RankAttacksOf(p->allPieces, sq) & p->pieces[Rook][side])) {
            score += QueenReinforcesRookBonus;
            if (explain) ExplainScore("queen reinforces rook on 7th/2nd", sq, side, QueenReinforcesRookBonus);
        }

        if (tooEarly) {
            score += EarlyQueenPenalty;
            if (explain) ExplainScore("too early developed queen", sq, side, EarlyQueenPenalty);
        }
    }
    score += tableSum;
    if (explain && tableSum) ExplainScore("QUEEN positional table sum", -1, side, tableSum);
    w->score[side] += score;
}
