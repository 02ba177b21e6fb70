// Making and taking back moves: every move of whole perft trees restores the
// position exactly, and the incrementally kept state always equals a rebuild.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "board/rules.h"
#include "test_support.h"
#include "types.h"

namespace {
// The fields a move may touch, compared as a whole.
struct Snapshot {
    int8_t board[64];
    // Two side sets, their union, then one pair for each of pawn to queen: 2 + 1 + 5 * 2 = 13.
    // Kings have no set here; board and kingSquare cover them.
    Bitboard sets[13];
    HashKey key;
    int32_t material[2], pawnCount[2], halfmoveClock, lastIrreversible;
    int8_t kingSquare[2], sideToMove, epSquare;
    uint8_t alreadymoved[2];
    bool operator==(const Snapshot&) const = default;
};

// The snapshot starts zeroed, so a field added to Snapshot but not copied here would be zero on
// both sides of a comparison and go untested.
Snapshot Take(const Position* p) {
    Snapshot s{};
    std::memcpy(s.board, p->board, sizeof s.board);
    const Bitboard sets[13] = {p->sidePieces[0],     p->sidePieces[1],     p->allPieces,
                               p->pieces[Pawn][0],   p->pieces[Pawn][1],   p->pieces[Knight][0],
                               p->pieces[Knight][1], p->pieces[Bishop][0], p->pieces[Bishop][1],
                               p->pieces[Rook][0],   p->pieces[Rook][1],   p->pieces[Queen][0],
                               p->pieces[Queen][1]};
    std::memcpy(s.sets, sets, sizeof sets);
    s.key = p->hashKey;
    s.material[0] = p->material[0], s.material[1] = p->material[1];
    s.pawnCount[0] = p->pawnCount[0], s.pawnCount[1] = p->pawnCount[1];
    s.halfmoveClock = p->halfmoveClock;
    s.lastIrreversible = p->lastIrreversible;
    // gamePly is left out: inside a search line it alternates by design, and
    // the game-level tests check it themselves.
    s.kingSquare[0] = p->kingSquare[0], s.kingSquare[1] = p->kingSquare[1];
    s.sideToMove = p->sideToMove;
    s.epSquare = p->epSquare;
    s.alreadymoved[0] = p->alreadymoved[0], s.alreadymoved[1] = p->alreadymoved[1];
    return s;
}

bool Same(const Snapshot& a, const Snapshot& b) { return a == b; }

// The derived state equals what a rebuild from the mailbox computes.
void ExpectConsistent(const Position* p) {
    // The rebuild works on a whole copy, so the position under test stays as it was. The static
    // copy is overwritten on every call and carries nothing over.
    static Position rebuilt;
    std::memcpy(&rebuilt, p, sizeof rebuilt);
    RebuildPosition(&rebuilt);
    ASSERT_TRUE(Same(Take(p), Take(&rebuilt)));
}

// Counts each move made and taken back, including those that leave the mover's king attacked.
int64_t checkedMoves = 0;

// Makes every generated move, checks the kept state against a rebuild, takes the move back and
// compares with the snapshot. Moves that leave the mover's king attacked are tested too but not
// followed deeper. At depth 1 the moves are still made, so depth counts plies of moves.
void Walk(Position* p, int depth) {
    Move moves[MaxMoves];
    // The first generator fills from index 0 and returns the count; the second appends from there,
    // giving one list.
    int count = GenerateAP(p, moves, 0);
    count = GenerateN(p, moves, count);
    const Snapshot before = Take(p);
    for (int i = 0; i < count; i++) {
        if (MoveCaptured(moves[i]) == King) continue;
        MoveBackup backup;
        DoMove(p, moves[i], &backup);
        // Compared before FlipSide, because the history holds the key as DoMove leaves it.
        ASSERT_EQ(p->keyHistory[p->gamePly + p->ply], p->hashKey);
        // DoMove has not changed sideToMove, so this looks at the king of the side that just
        // moved. After FlipSide the same expression would test the opponent's king.
        const bool legal = !IsAttacked(p, p->kingSquare[p->sideToMove]);
        FlipSide(p);
        ExpectConsistent(p);
        if (legal && depth > 1) {
            // The key history is indexed by gamePly + ply, so ply has to be one higher while the
            // child level makes its moves, and back down before this move is undone.
            p->ply++;
            Walk(p, depth - 1);
            p->ply--;
        }
        // The take-back runs in reverse order: UndoMove expects the mover to be the side to move
        // again, as it was right after DoMove.
        FlipSide(p);
        UndoMove(p, &backup);
        ASSERT_TRUE(Same(before, Take(p))) << "move " << i;
        checkedMoves++;
    }
}

TEST(MakeMove, TakeBackRestoresEverythingOverPerftTrees) {
    // In the last position the pawns on b7 and g7 can promote by taking a corner rook, which
    // combines promotion, capture and a lost castling right in one move; e5xd6 adds en passant.
    const char* fens[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r3k2r/1P4P1/8/3pP3/8/8/1p4p1/R3K2R w KQkq d6 0 1",
    };
    static Position p;
    for (const char* fen : fens) {
        SetupFen(&p, fen);
        Walk(&p, 3);
    }
    // Guards against an empty pass: if the generators returned few or no moves, the loops in Walk
    // would check next to nothing.
    EXPECT_GT(checkedMoves, 100000);
}

TEST(MakeMove, DoublePushFromTheStart) {
    static Position p;
    SetupFen(&p, StartFen);
    MoveBackup backup;
    DoMove(&p, MakeMove(Pawn, E2, E4, SpecialDoublePush), &backup);
    EXPECT_EQ(p.epSquare, E3);
    EXPECT_EQ(p.halfmoveClock, 0);
    // The mark, the key and the destination all go to entry 1 while gamePly itself stays 0.
    EXPECT_EQ(p.lastIrreversible, 1);
    EXPECT_EQ(p.keyHistory[1], p.hashKey);
    EXPECT_EQ(p.gamePly, 0);
    EXPECT_EQ(p.lastTo[1], E4);
    // DoMove leaves the side to move out of the key and FlipSide adds it, so the full computation
    // is compared only after the flip.
    FlipSide(&p);
    EXPECT_EQ(p.hashKey, ComputeHashKey(&p));  // epKey[e3] is in it
    FlipSide(&p);
    UndoMove(&p, &backup);
    // Zero means no en passant square; a real one lies on the third or sixth rank.
    EXPECT_EQ(p.epSquare, 0);
}

TEST(MakeMove, CastlingMovesTheRookAndTheFlags) {
    static Position p;
    SetupFen(&p, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const HashKey before = p.hashKey;
    MoveBackup backup;
    DoMove(&p, MakeMove(King, E1, G1, SpecialCastling), &backup);
    EXPECT_EQ(p.board[G1], King);
    EXPECT_EQ(p.board[F1], Rook);
    EXPECT_EQ(p.board[H1], 0);
    EXPECT_EQ(p.kingSquare[White], G1);
    // The flags are two bits for lost rights: 1 for the short side, 2 for the long side. Castling
    // loses both, 1 + 2 = 3.
    EXPECT_EQ(p.alreadymoved[White], 3);
    const auto& k = ZobristKeys;
    // castleKey is indexed by the whole flag value, so the old value 0 is taken out and the new
    // value 3 put in. No side key appears, as FlipSide has not run yet.
    EXPECT_EQ(p.hashKey, before ^ k.pieceKey[White][King][E1] ^ k.pieceKey[White][King][G1] ^
                             k.pieceKey[White][Rook][H1] ^ k.pieceKey[White][Rook][F1] ^
                             k.castleKey[White][0] ^ k.castleKey[White][3]);
    FlipSide(&p);
    DoMove(&p, MakeMove(King, E8, C8, SpecialCastling), &backup);
    EXPECT_EQ(p.board[D8], -Rook);
    EXPECT_EQ(p.board[C8], -King);
    EXPECT_EQ(p.board[A8], 0);
}

TEST(MakeMove, CapturesPromotionsAndRights) {
    static Position p;
    MoveBackup backup;
    // En passant removes the pawn behind the destination.
    SetupFen(&p, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    DoMove(&p, MakeMove(Pawn, E5, D6, SpecialEnPassant), &backup);
    EXPECT_EQ(p.board[D5], 0);
    EXPECT_EQ(p.board[D6], Pawn);
    // The pawn was Black's only material, so zero also shows that the king counts for nothing.
    EXPECT_EQ(p.material[Black], 0);
    EXPECT_EQ(p.pawnCount[Black], 0);

    // Promotion to a knight taking a rook.
    SetupFen(&p, "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    // The promotion code is the piece number less 2, so 0 means a knight.
    DoMove(&p, MakeMove(Pawn, B7, A8, SpecialPromotion, 0, Rook), &backup);
    EXPECT_EQ(p.material[White], 300);
    EXPECT_EQ(p.material[Black], 0);
    EXPECT_EQ(p.pawnCount[White], 0);
    EXPECT_EQ(backup.placed, Knight);
    EXPECT_EQ(p.board[A8], Knight);

    // A rook leaving a1 loses the long right only; coming back changes nothing.
    SetupFen(&p, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1");
    // Losing a right does not restart the halfmove clock: it goes from 5 to 6.
    DoMove(&p, MakeMove(Rook, A1, A2), &backup);
    EXPECT_EQ(p.alreadymoved[White], 2);
    EXPECT_EQ(p.halfmoveClock, 6);
    EXPECT_EQ(p.lastIrreversible, p.gamePly);  // unchanged since the set-up
    // Without a FlipSide White simply moves again, and the backup now holds only this latest move.
    DoMove(&p, MakeMove(Rook, A2, A1), &backup);
    EXPECT_EQ(p.alreadymoved[White], 2);
    // Capturing the enemy rook on its corner takes the enemy's right too, and
    // taking the capture back gives it back.
    const Snapshot beforeCapture = Take(&p);
    DoMove(&p, MakeMove(Rook, H1, H8, 0, 0, Rook), &backup);
    // Black loses only the short right, 0 to 1, while White's own rook leaves h1 and adds 1 to the
    // 2 already set.
    EXPECT_EQ(p.alreadymoved[Black], 1);
    EXPECT_EQ(p.alreadymoved[White], 3);
    FlipSide(&p);
    EXPECT_EQ(p.hashKey, ComputeHashKey(&p));
    FlipSide(&p);
    UndoMove(&p, &backup);
    EXPECT_TRUE(Same(beforeCapture, Take(&p)));
}

TEST(MakeMove, ARookReplacingACapturedOneCannotCastle) {
    static Position p;
    SetupFen(&p, "r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 0 1");
    // The bishop takes the a8 rook; later the h8 rook walks round to a8.
    const Move game[] = {MakeMove(Bishop, G2, A8, 0, 0, Rook),
                         MakeMove(Rook, H8, H7),
                         MakeMove(Bishop, A8, G2),
                         MakeMove(Rook, H7, B7),
                         MakeMove(King, E1, F1),
                         MakeMove(Rook, B7, B8),
                         MakeMove(King, F1, E1),
                         MakeMove(Rook, B8, A8),
                         MakeMove(King, E1, F1)};
    // The capture on a8 sets Black's 2 and the rook leaving h8 sets 1. The ninth move hands the
    // turn to Black with king on e8, rook on a8 and the squares between empty, so the flags have
    // to rule castling out.
    for (Move m : game) ASSERT_EQ(MakeGameMove(&p, m), 1);
    EXPECT_EQ(p.alreadymoved[Black], 3);
    Move moves[MaxMoves];
    const int count = GenerateN(&p, moves, 0);
    for (int i = 0; i < count; i++) EXPECT_NE(MoveSpecialOf(moves[i]), SpecialCastling);
}

TEST(MakeMove, ReportsImpossibleMoves) {
    static Position p;
    MoveBackup backup;
    SetupFen(&p, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    std::string out = CaptureOutput([&] { DoMove(&p, MakeMove(King, E1, D1, SpecialCastling), &backup); });
    EXPECT_EQ(out, "Error in domove(67): Illegal Castling, Line(dst) is neither 6 nor 2!");
    // The error is only reported: the king still goes to d1, and the take-back below complains
    // again yet returns it to e1.
    EXPECT_EQ(p.kingSquare[White], D1);
    EXPECT_EQ(p.alreadymoved[White], 3);
    out = CaptureOutput([&] { UndoMove(&p, &backup); });
    EXPECT_EQ(out, "Error in undomove(40): Illegal Castling, backup->Line(dst) is neither 6 nor 2!");
    EXPECT_EQ(p.kingSquare[White], E1);
    // Square e2 is empty, so the report comes from the captured piece named in the move, not from
    // the board.
    out = CaptureOutput([&] { DoMove(&p, MakeMove(King, E1, E2, 0, 0, King), &backup); });
    EXPECT_EQ(out, "Error in domove(90): king capture detected!");
    out = CaptureOutput([&] { UndoMove(&p, &backup); });
    EXPECT_EQ(out, "Error in undomove(75): king capture detected!");
}

TEST(GameMoves, RecordIsBoundedAndTakeBackStopsAtTheSetUp) {
    static Position p;
    SetupFen(&p, "4k3/8/8/8/8/8/8/R3K3 w - - 0 40");
    const int start = p.gamePly;
    EXPECT_EQ(TakeBackGameMove(&p), 0);
    ASSERT_EQ(MakeGameMove(&p, MakeMove(Rook, A1, A2)), 1);
    ASSERT_EQ(MakeGameMove(&p, MakeMove(King, E8, E7)), 1);
    EXPECT_EQ(p.moveNumber, 41);
    EXPECT_EQ(TakeBackGameMove(&p), 1);
    EXPECT_EQ(TakeBackGameMove(&p), 1);
    EXPECT_EQ(TakeBackGameMove(&p), 0);
    EXPECT_EQ(p.gamePly, start);
    EXPECT_EQ(p.board[A1], Rook);

    // Rooks shuffle until the record is full: the next move is refused.
    int made = 0;
    // Four moves bring the position back to its start, so made % 4 picks a move that fits the
    // board for as long as the record accepts them.
    const Move moves[4] = {MakeMove(Rook, A1, A2), MakeMove(King, E8, E7), MakeMove(Rook, A2, A1),
                           MakeMove(King, E7, E8)};
    while (MakeGameMove(&p, moves[made % 4])) made++;
    EXPECT_EQ(start + made, MaxGamePlies);
    // A refused move must leave the position untouched, not half made.
    const Snapshot full = Take(&p);
    EXPECT_EQ(MakeGameMove(&p, moves[made % 4]), 0);
    EXPECT_TRUE(Same(full, Take(&p)));
}

// The prefetch hint is the child's key for every move that neither castles
// nor changes a castling right; a wrong hint would only fetch in vain.
TEST(MakeMove, KeyHintIsTheChildKeyWhereNoRightChanges) {
    static Position p;
    int checked = 0;
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "rnbqkbnr/pp3ppp/4p3/2ppP3/3P4/8/PPP2PPP/RNBQKBNR w KQkq c6 0 4",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
        SetupFen(&p, fen);
        Move moves[MaxMoves];
        const int count = GenerateN(&p, moves, GenerateAP(&p, moves, 0));
        for (int i = 0; i < count; i++) {
            if (MoveCaptured(moves[i]) == King) continue;
            // The hint has to be taken from the parent position, before DoMove changes it.
            const HashKey hint = KeyAfterHint(&p, moves[i]);
            MoveBackup backup;
            DoMove(&p, moves[i], &backup);
            const bool rightsKept = p.alreadymoved[White] == backup.alreadymoved[White] &&
                                    p.alreadymoved[Black] == backup.alreadymoved[Black];
            if (rightsKept && MoveSpecialOf(moves[i]) != SpecialCastling) {
                // The hint already counts the change of side, while the key after DoMove does not,
                // hence the side key on the right.
                EXPECT_EQ(hint, p.hashKey ^ ZobristKeys.sideKey) << fen << " move " << i;
                checked++;
            }
            UndoMove(&p, &backup);
        }
    }
    // Fails if the filter above skipped nearly every move.
    EXPECT_GT(checked, 100);
}
}  // namespace
