// undomove.cpp - UndoMove: the exact reverse of DoMove from its undo record.
#include <cassert>
#include <initializer_list>

#include "board/moveparts.h"
#include "board/rules.h"
#include "platform/output.h"
#include "types.h"

void UndoMove(Position* p, const MoveBackup* backup) {
    const int s = p->sideToMove;
    const int e = !s;
    const int special = backup->special;
    const int src = backup->src;
    const int dst = backup->dst;
    const int piece = backup->piece;
    const int placed = backup->placed;
    const int captured = backup->captured;
    PieceEdit edit = BeginPieceEdit(p);

    // 1. Counters.
    p->halfmoveClock = backup->halfmoveClock;
    p->lastIrreversible = backup->lastIrreversible;

    // 2. En-passant square.
    if (p->epSquare != 0) edit.key ^= ZobristKeys.epKey[p->epSquare];
    p->epSquare = backup->epSquare;
    if (p->epSquare != 0) edit.key ^= ZobristKeys.epKey[p->epSquare];

    // 3. King square.
    if (piece == King) p->kingSquare[s] = int8_t(src);

    // 4. Castling flags of both sides.
    for (int side : {s, e}) {
        edit.key ^= CastlingKeyChange(p, side, p->alreadymoved[side], backup->alreadymoved[side]);
        p->alreadymoved[side] = backup->alreadymoved[side];
    }

    if (special != SpecialCastling && special != SpecialEnPassant && captured != King && placed == piece &&
        src != dst) {
        // 5. Most moves: the piece goes home, and what it took comes back.
        ShiftPiece(p, edit, s, piece, dst, src);
        if (captured != 0) PutPiece(p, edit, e, captured, dst);
    } else if (special == SpecialCastling) {
        // 5a. Castling, in the reverse order of DoMove's: king off, rook home, king home.
        int home, inside;
        RemovePiece(p, edit, s, King, dst);
        if (CastlingRookSquares(p, s, dst, &home, &inside))
            ShiftPiece(p, edit, s, Rook, inside, home);
        else
            ReportError("undomove", 40, "Illegal Castling, backup->Line(dst) is neither 6 nor 2!");
        PutPiece(p, edit, s, King, src);
    } else {
        // 5b. The pawn taken en passant.
        if (special == SpecialEnPassant) PutPiece(p, edit, e, Pawn, s == White ? dst - 8 : dst + 8);

        // 5c. Lift the placed piece (a promoted one gives way to the pawn below).
        RemovePiece(p, edit, s, placed, dst);

        // 5d. Give back the captured piece (RemovePiece has emptied dst).
        if (captured == King) {
            ReportError("undomove", 75, "king capture detected!");
        } else if (captured != 0) {
            PutPiece(p, edit, e, captured, dst);
        }

        // 5e. The moving piece goes home.
        PutPiece(p, edit, s, piece, src);
    }

    EndPieceEdit(p, edit);

    // 6. Game ply of the position before the move.
    p->gamePly = GamePlyFor(p, s);
    // Debug builds prove after every move that nothing kept was forgotten.
    assert(PositionIsConsistent(p, nullptr, 0));
}
