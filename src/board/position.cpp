// position.cpp - setting up a whole position (NewGame, RebuildPosition) and
// the game-level making and taking back of moves.
#include <cstring>

#include "board/bitboard.h"
#include "board/rules.h"
#include "types.h"

// Sets up a whole position and steps it from one game move to the next. The board array is the
// source: bitboards, counts, material and keys are recounted from it, while the castling homes and
// paths are set separately and outlast a recount. Game moves keep their undo records by game ply,
// a number derived from moveNumber and sideToMove, so those two must change together with gamePly.
static const int8_t InitialBackRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};

int Chess960Mode = 0;

// The squares from a to b on one rank, both included.
static Bitboard RankSpan(int a, int b) {
    if (a > b) {
        const int t = a;
        a = b;
        b = t;
    }
    Bitboard span = 0;
    for (int sq = a; sq <= b; sq++) span |= SquareMask[sq];
    return span;
}

void SetCastling(Position* p, int side, int kingHome, int shortRook, int longRook) {
    CastlingSetup& c = p->castling;
    c.kingHome[side] = int8_t(kingHome);
    c.rookHome[side][WingShort] = int8_t(shortRook);
    c.rookHome[side][WingLong] = int8_t(longRook);
    for (int wing : {WingShort, WingLong}) {
        const int rook = c.rookHome[side][wing];
        const int kingTarget = CastlingKingTarget(side, wing);
        c.walk[side][wing] = RankSpan(kingHome, kingTarget);
        // Squares that must be vacant: both paths with their ends, less the king's and the rook's
        // own homes. From e1 with the rook on a1, the king's walk is c1 to e1 and the rook's path
        // a1 to d1, which leaves b1, c1 and d1.
        c.empty[side][wing] = (c.walk[side][wing] | RankSpan(rook, CastlingRookTarget(side, wing))) &
                              ~(SquareMask[kingHome] | SquareMask[rook]);
    }
    for (int flags = 0; flags < 4; flags++)
        c.keys[side][flags] = CastlingKey(side, flags, shortRook, longRook);
}

void NewGame(Position* p) {
    // Zero also means no castling right lost and no en-passant square. This must run before
    // SetCastling, whose results it would wipe.
    std::memset(p, 0, sizeof(Position));
    for (int f = 0; f < 8; f++) {
        p->board[A1 + f] = InitialBackRank[f];
        p->board[A2 + f] = Pawn;
        p->board[A7 + f] = -Pawn;
        p->board[A8 + f] = int8_t(-InitialBackRank[f]);
    }
    SetCastling(p, White, E1, H1, A1);
    SetCastling(p, Black, E8, H8, A8);
    p->gameStatus = StatusRunning;
    p->sideToMove = White;
    p->moveNumber = 1;
    p->ply = 1;
    RebuildPosition(p);
    p->gamePly = GamePlyFor(p, p->sideToMove);
    StartGameRecord(p);
}

void StartGameRecord(Position* p) {
    std::memset(p->keyHistory, 0, sizeof p->keyHistory);
    p->gamePly = GamePlyFor(p, p->sideToMove);
    p->ply = 1;
    p->setupPly = p->gamePly;
    p->lastIrreversible = p->gamePly;
    p->gameStatus = StatusRunning;
    // The history holds keys as DoMove leaves them, before the side flip.
    p->keyHistory[p->gamePly] = p->hashKey ^ ZobristKeys.sideKey;
}

int RebuildPosition(Position* p) {
    const int8_t side = p->sideToMove;
    for (int s = 0; s < 2; s++) {
        for (int kind = Empty; kind <= 7; kind++) p->pieces[kind][s] = 0;
        p->sidePieces[s] = 0;
        p->material[s] = 0;
        p->pawnCount[s] = 0;
    }
    p->allPieces = 0;
    for (int sq = 0; sq < 64; sq++) {
        int code = p->board[sq];
        if (code == 0) continue;
        int s = code > 0 ? White : Black;
        int kind = KindOf(code);
        p->sidePieces[s] |= SquareMask[sq];
        p->allPieces |= SquareMask[sq];
        p->pieces[kind & 7][s] |= SquareMask[sq];
        if (kind == Pawn) p->pawnCount[s]++;
        if (kind == King) p->kingSquare[s] = int8_t(sq);
        if (kind <= King) p->material[s] += MaterialValue[kind];
    }
    p->hashKey = ComputeHashKey(p);
    p->pawnKey = ComputePawnKey(p);
    p->sideToMove = side;
    return 1;
}

MoveBackup* BeginGameMove(Position* p, Move move) {
    const int ply = GamePlyFor(p, p->sideToMove);
    // The move's undo record and the key it stores must both fit the record.
    if (ply < 0 || ply >= MaxGamePlies) return nullptr;
    DoMove(p, move, &p->gameBackups[ply]);
    return &p->gameBackups[ply];
}

void FinishGameMove(Position* p) {
    // The number rises only after Black's move and before the flip, while sideToMove still names
    // the mover: Black's move 1 at ply 1 leads to move 2 at ply 2.
    if (p->sideToMove == Black) p->moveNumber++;
    FlipSide(p);
    p->gamePly = GamePlyFor(p, p->sideToMove);
}

int MakeGameMove(Position* p, Move move) {
    if (!BeginGameMove(p, move)) return 0;
    FinishGameMove(p);
    return 1;
}

int TakeBackGameMove(Position* p) {
    if (p->gamePly <= p->setupPly || p->gamePly <= 0) return 0;
    // The flip comes first since UndoMove takes sideToMove as the mover. From move 2 with White to
    // move, these steps give Black, move 1 and ply 1, whose record is then undone.
    FlipSide(p);
    if (p->sideToMove == Black) p->moveNumber--;
    p->gamePly = GamePlyFor(p, p->sideToMove);
    UndoMove(p, &p->gameBackups[p->gamePly]);
    return 1;
}
