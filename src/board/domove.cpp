// domove.cpp - DoMove: plays a move and keeps every incremental field (board,
// bitboards, key, material, counters, castling flags, key history) in step.
#include <cassert>

#include "board/bitboard.h"
#include "board/moveparts.h"
#include "board/rules.h"
#include "platform/output.h"
#include "types.h"

void DoMove(Position* p, Move move, MoveBackup* backup) {
    const int s = p->sideToMove;
    const int e = !s;
    const int piece = MovePiece(move);
    const int src = MoveSrc(move);
    const int dst = MoveDst(move);
    const int special = MoveSpecialOf(move);
    const int captured = MoveCaptured(move);
    PieceEdit edit = BeginPieceEdit(p);

    // 1. What UndoMove needs.
    backup->special = uint8_t(special);
    backup->src = uint8_t(src);
    backup->dst = uint8_t(dst);
    backup->piece = uint8_t(piece);
    backup->captured = captured;
    backup->epSquare = p->epSquare;
    backup->halfmoveClock = p->halfmoveClock;
    backup->lastIrreversible = p->lastIrreversible;

    // 2. Destination for the recapture ordering.
    p->lastTo[p->ply] = dst;

    // 3. Fifty-move counter. It counts the half-moves since the last capture
    // or pawn move, as a FEN's counter does, so an irreversible move sets 0.
    if (captured != 0 || piece == Pawn) {
        p->lastIrreversible = p->gamePly + p->ply;
        p->halfmoveClock = 0;
    } else {
        p->halfmoveClock++;
    }

    // 4. En-passant square.
    if (p->epSquare != 0) {
        edit.key ^= ZobristKeys.epKey[p->epSquare];
        p->epSquare = 0;
    }
    if (special == SpecialDoublePush) {
        p->epSquare = int8_t(FirstSquare(PawnPush[src][s]));
        edit.key ^= ZobristKeys.epKey[p->epSquare];
    }

    // 5. Castling flags as they were (both sides: a capture on a corner
    // takes the opponent's right too).
    const uint8_t ownFlags = p->alreadymoved[s];
    const uint8_t enemyFlags = p->alreadymoved[e];
    backup->alreadymoved[s] = ownFlags;
    backup->alreadymoved[e] = enemyFlags;

    if ((special == SpecialNone || special == SpecialDoublePush) && captured != King &&
        KindOf(p->board[src]) == piece) {
        // 6. Most moves: one piece goes, perhaps taking another.
        if (captured != 0) RemovePiece(p, edit, e, captured, dst);
        ShiftPiece(p, edit, s, piece, src, dst);
        backup->placed = uint8_t(piece);
    } else if (special == SpecialCastling) {
        // 6a. Castling: the king is lifted first and placed last, since in
        // Chess960 the rook may end on the king's home or start on its target.
        int home, inside;
        RemovePiece(p, edit, s, King, src);
        if (CastlingRookSquares(p, s, dst, &home, &inside))
            ShiftPiece(p, edit, s, Rook, home, inside);
        else
            ReportError("domove", 67, "Illegal Castling, Line(dst) is neither 6 nor 2!");
        PutPiece(p, edit, s, King, dst);
        backup->placed = uint8_t(King);
    } else {
        // 6b. The pawn taken en passant stands behind dst.
        if (special == SpecialEnPassant) {
            const int victim = s == White ? dst - 8 : dst + 8;
            RemovePiece(p, edit, e, Pawn, victim);
        }

        // 6c. Lift the moving piece (as the board has it).
        RemovePiece(p, edit, s, KindOf(p->board[src]), src);

        // 6d. Capture.
        if (captured == King) {
            ReportError("domove", 90, "king capture detected!");
        } else if (captured != 0) {
            RemovePiece(p, edit, e, captured, dst);
        }

        // 6e. Promotion: the pawn lifted above gives way to the new piece.
        const int placed = special == SpecialPromotion ? MovePromotion(move) + 2 : piece;
        backup->placed = uint8_t(placed);

        // 6f. Place.
        PutPiece(p, edit, s, placed, dst);
    }

    // 7. Castling rights lost by this move: all of them by castling or any
    // king move, one by a rook leaving its home.
    uint8_t ownAfter = ownFlags, enemyAfter = enemyFlags;
    const CastlingSetup& castling = p->castling;
    if (piece == Rook) {
        if (src == castling.rookHome[s][WingShort]) ownAfter |= CastleShortLost;
        if (src == castling.rookHome[s][WingLong]) ownAfter |= CastleLongLost;
    }
    if (piece == King || special == SpecialCastling) ownAfter |= CastleBothLost;
    if (piece == King) p->kingSquare[s] = int8_t(dst);
    // A rook taken on its home can no longer castle: without this, another
    // rook reaching that square later would be offered a castling.
    if (captured == Rook) {
        if (dst == castling.rookHome[e][WingShort]) enemyAfter |= CastleShortLost;
        if (dst == castling.rookHome[e][WingLong]) enemyAfter |= CastleLongLost;
    }
    p->alreadymoved[s] = ownAfter;
    p->alreadymoved[e] = enemyAfter;

    // 8. Castling flags in the key, where they changed.
    edit.key ^= CastlingKeyChange(p, s, ownFlags, ownAfter);
    edit.key ^= CastlingKeyChange(p, e, enemyFlags, enemyAfter);

    EndPieceEdit(p, edit);

    // 9. Key history.
    p->gamePly = GamePlyFor(p, s);
    p->keyHistory[p->gamePly + p->ply] = p->hashKey;
    // Debug builds prove after every move that nothing kept was forgotten.
    assert(PositionIsConsistent(p, nullptr, 0));
}
