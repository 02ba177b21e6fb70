// eval_king.cpp - king safety: king-danger points per wing from the pawn
// cover, mating patterns, their price through KingDangerScore, the king terms.
#include "board/bitboard.h"
#include "eval/eval.h"
#include "eval/eval_work.h"
#include "types.h"

namespace {
// King-danger points by the counts of the file scan.
constexpr int OpenLineDanger[4] = {0, 8, 12, 16};
constexpr int HalfOpenLineDanger[4] = {0, 4, 6, 8};
constexpr int AdvancedPawnDanger[7] = {0, 1, 2, 3, 4, 5, 6};
constexpr int IntactRefugeDanger = -5;
constexpr int AntiFianchettoDanger = 5;
constexpr int TrojanHorseDanger = 50;

// Centipawns.
constexpr int OpenEFileUncastled = -20;
constexpr int CastlingLossPenalty = -40;

// Per side (Black, White) and wing (queenside, kingside).
constexpr int ShieldSquare[2][2] = {{B7, G7}, {B2, G2}};
constexpr int AntiFianchettoSquare[2][2] = {{C6, F6}, {C3, F3}};

constexpr int FileE = 4;
constexpr int FileH = 7;
}  // namespace

void EvaluateKingSafety(const Position* p, EvalWork* w, int side, int explain) {
    const int enemy = !side;
    const int king = p->kingSquare[side];
    const int kingFile = File(king);
    const Bitboard allPawns = p->pieces[Pawn][White] | p->pieces[Pawn][Black];
    int score = 0;

    // Danger of each wing from the pawn cover alone.
    for (int wing : {Queenside, Kingside}) {
        const int open = OpenLineDanger[w->pawnFiles->openLines[wing]];
        const int halfOpen = HalfOpenLineDanger[w->pawnFiles->halfOpenLines[side][wing]];
        const int advanced = AdvancedPawnDanger[w->pawnFiles->advancedPawns[side][wing]];
        w->danger[side][wing] = open + halfOpen + advanced;
        if (explain) {
            if (open) ExplainDanger("open line(s)", wing, side, open);
            if (halfOpen) ExplainDanger("half-open line(s)", wing, side, halfOpen);
            if (advanced) ExplainDanger("advanced sidepawns", wing, side, advanced);
        }
    }

    // The king's own wing by file alone, castling rights or not.
    const int kingWing = kingFile >= 4 ? Kingside : Queenside;
    int& danger = w->danger[side][kingWing];

    if (!w->pawnFiles->refugeBroken[side][kingWing] && (kingFile <= 1 || kingFile >= 6)) {
        danger += IntactRefugeDanger;
        if (explain) ExplainDanger("intact refuge", kingWing, side, IntactRefugeDanger);
    }
    if (danger < 0) danger = 0;

    if (!(p->pieces[Pawn][side] & SquareMask[ShieldSquare[side][kingWing]]) &&
        ((p->pieces[Pawn][enemy] | p->pieces[Bishop][enemy]) &
         SquareMask[AntiFianchettoSquare[side][kingWing]]) &&
        p->pieces[Queen][enemy]) {
        danger += AntiFianchettoDanger;
        if (explain) ExplainDanger("anti fianchetto mate threat", kingWing, side, AntiFianchettoDanger);
    }

    if (kingFile >= 4 && p->pieces[Rook][enemy] && p->pieces[Queen][enemy] && !(allPawns & FileMask[FileH])) {
        danger += TrojanHorseDanger;
        if (explain) ExplainDanger("trojan horse mate threat", kingWing, side, TrojanHorseDanger);
    }

    // Into centipawns: a king that can no longer castle answers for its own
    // wing; one that still may is charged half of each.
    int last;
    if (p->alreadymoved[side] == 3) {
        last = -KingDangerScore[danger];
        score += last;
        if (explain && last)
            ExplainScore(kingWing == Kingside ? "total kingside danger" : "total queenside danger", -1, side,
                         last);
    } else {
        const int halfKingside = (-KingDangerScore[w->danger[side][Kingside]]) >> 1;
        score += halfKingside;
        if (explain && halfKingside) ExplainScore("total kingside danger (50%)", -1, side, halfKingside);
        const int halfQueenside = (-KingDangerScore[w->danger[side][Queenside]]) >> 1;
        score += halfQueenside;
        if (explain && halfQueenside) ExplainScore("total queenside danger (50%)", -1, side, halfQueenside);
        last = halfQueenside;
        if (king == KingHome(side) && !(allPawns & FileMask[FileE])) {
            score += OpenEFileUncastled;
            if (explain) ExplainScore("uncastled king and open E line", -1, side, OpenEFileUncastled);
        }
    }

    // Without the enemy queen an attack is worth half as much.
    if (last && !p->pieces[Queen][enemy]) {
        const int givenBack = -(last >> 1);
        score += givenBack;
        if (explain) ExplainScore("captured queen mitigation", -1, side, givenBack);
    }

    // Castling rights thrown away inside the searched line, king still central.
    if (p->rootAlreadymoved[side] == 0 && p->alreadymoved[side] != 0 && kingFile >= 3 && kingFile <= 5) {
        score += CastlingLossPenalty;
        if (explain) ExplainScore("castling loss penalty", -1, side, CastlingLossPenalty);
    }

    if (p->phase != PhaseEndgame) {
        const int table = KingTable[side][king];
        score += table;
        if (explain && table) ExplainScore("midgame KING positional table", -1, side, table);
    }

    w->score[side] += score;
}
