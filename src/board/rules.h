// rules.h - the rules of the game on the Position record: hash keys, set-up
// and game moves, the attack test, the two generators and the legal-move
// list, making and taking back moves, the draws, and the self-check.
#pragma once

#include <cstddef>

#include "types.h"

// ---------------------------------------------------------------------------
// Hash keys and the random numbers they are drawn from (init.cpp)

struct ZobristKeySet {
    HashKey pieceKey[2][7][64];
    HashKey castleKey[2][4];
    HashKey epKey[64];
    HashKey sideKey;
    // A kept castling right of a rook off its standard corner adds the key of
    // the rook's home square: in Chess960 two rooks on one wing may differ in
    // their rights. Zero on the four corners, so standard keys stay as they are.
    HashKey castleRookKey[2][64];
};
extern ZobristKeySet ZobristKeys;
// Draws every key from the random generator (seed it first).
void InitHashKeys();
void SeedRandom(uint32_t seed);
uint64_t Random64();
// A side's castling rights in a position's key: the flags' key and each kept
// right's rook home.
HashKey CastlingKey(int side, int flags, int shortRook, int longRook);
// The key that RebuildPosition would compute: for self-checks and tests.
HashKey ComputeHashKey(const Position* position);
// The pawns' share of that key: what RebuildPosition puts into pawnKey.
HashKey ComputePawnKey(const Position* position);

// ---------------------------------------------------------------------------
// Set-up and game moves (position.cpp)

void NewGame(Position* position);
int RebuildPosition(Position* position);
// Sets where a side's king and castling rooks start (a rook square is that
// wing's, whether or not a right is kept): the paths, attacks and keys that
// castling reads come from them. NewGame sets e, h and a for both sides.
void SetCastling(Position* position, int side, int kingHome, int shortRook, int longRook);
// The Chess960 conventions: FENs give the castling rooks by their files as
// well (X-FEN and Shredder-FEN), and UCI castling is written as the king
// taking its own rook. The castling rule itself is the same in either mode.
extern int Chess960Mode;

// Game-level move making shared by the UCI "position" command and the console:
// DoMove with the undo record of the current game ply, then the side flip and
// the counters. Returns 0 (and changes nothing) when the game record is full.
int MakeGameMove(Position* position, Move move);
// The two halves of MakeGameMove, for callers that test the move in between:
// BeginGameMove makes the move (null when the record is full, nothing done);
// the caller may take it back with UndoMove and the returned record, or end
// it with FinishGameMove (counters and the side flip).
MoveBackup* BeginGameMove(Position* position, Move move);
void FinishGameMove(Position* position);
// Takes back the last game move; returns 0 when none may be taken back.
int TakeBackGameMove(Position* position);
// The game ply of the side to move: 2 x moveNumber - 2, plus 1 for black.
inline int GamePlyFor(const Position* p, int side) { return 2 * p->moveNumber - 2 + (side == Black); }

// ---------------------------------------------------------------------------
// Rules (attack.cpp, generate.cpp, domove.cpp, undomove.cpp, draw.cpp)

int IsAttacked(const Position* position, int square);
int GenerateAP(const Position* position, Move* moves, int count);
int GenerateN(const Position* position, Move* moves, int count);
// Castling on the king's side (or the queen's) is open right now: king and
// rook at home, the right kept, the squares both pass or reach empty but for
// themselves, and none of the king's squares from home to target attacked
// (its target with the rook still at home: the move is tested after it is
// made, as every move is).
int CastlingOpen(const Position* position, bool kingSide);
// The legal moves: both generators' moves that neither capture a king nor
// leave the mover's king attacked, in the generators' order. Returns the count.
int GenerateLegal(Position* position, Move* moves);
// Whether a pseudo-legal move may be played: it takes no king and does not
// leave the mover's king attacked (made and taken back to see).
int KeepsKingSafe(Position* position, Move move);
// The number GenerateLegal returns, counted without listing the moves: most
// targets are counted a set at a time (perft's last ply).
int CountLegal(Position* position);
// A position whose side to move is in check, as the move test below needs it:
// the mover's king and the squares a move of another piece must reach to
// answer the check (the checker's square and, for a slider, the squares
// between; none in a double check).
struct CheckView {
    int king;
    Bitboard answers;
};
CheckView ViewCheck(const Position* position);
// For a pseudo-legal move in a position in check: 1 when the move surely
// leaves the mover's king attacked, decided from the attack tables without
// making it. 0 for every move that does not, and for those it leaves open
// (castling, en passant, a capture or block that may unpin a line): those
// are to be made and tested. For a king move the answer is exact.
int SurelyLeavesKingAttacked(const Position* position, const CheckView& view, Move move);
void DoMove(Position* position, Move move, MoveBackup* backup);
// The key the search's child node probes after the move (the key DoMove
// leaves, side flipped), for fetching its table entry early. Castling's rook
// and lost castling rights are left out: a hint, never used as a key.
inline HashKey KeyAfterHint(const Position* p, Move m) {
    const int s = p->sideToMove;
    const int piece = MovePiece(m), src = MoveSrc(m), dst = MoveDst(m), special = MoveSpecialOf(m);
    const int placed = special == SpecialPromotion ? MovePromotion(m) + 2 : piece;
    HashKey key = p->hashKey ^ ZobristKeys.sideKey ^ ZobristKeys.pieceKey[s][piece][src] ^
                  ZobristKeys.pieceKey[s][placed][dst];
    // En passant takes a pawn that its move word does not name.
    if (special == SpecialEnPassant)
        key ^= ZobristKeys.pieceKey[!s][Pawn][s == White ? dst - 8 : dst + 8];
    else if (const int captured = MoveCaptured(m))
        key ^= ZobristKeys.pieceKey[!s][captured][dst];
    if (p->epSquare) key ^= ZobristKeys.epKey[p->epSquare];
    if (special == SpecialDoublePush) key ^= ZobristKeys.epKey[(src + dst) / 2];
    return key;
}
void UndoMove(Position* position, const MoveBackup* backup);
int IsDraw(Position* position, int* drawScore, int setStatus);
// How often the current key (as DoMove stores it) occurs in the key history
// since the last irreversible move, the current position included.
int RepetitionCount(const Position* position);
// Starts the game record at the current position: its key is stored in the
// pre-flip form of the history, and nothing before it counts or can be taken back.
void StartGameRecord(Position* position);

// Flip the side to move together with its key (the second step of making a move).
inline void FlipSide(Position* p) {
    p->sideToMove = int8_t(!p->sideToMove);
    p->hashKey ^= ZobristKeys.sideKey;
}

// ---------------------------------------------------------------------------
// Self-check (selfcheck.cpp)

// Nonzero when the kept state (keys, bitboards, material, pawn counts, king
// squares, piece codes, en-passant square, castling flags) equals what
// RebuildPosition would compute from the board. Holds after every DoMove,
// UndoMove and FlipSide, inside a search as well. On a fault, writes the
// first difference found to why (when why is not null and whySize > 0).
int PositionIsConsistent(const Position* position, char* why, size_t whySize);

// Nonzero when the game-level fields agree at a command boundary, between
// two game moves (not inside a search): ply 1, the game ply of the side to
// move within the record and not below the last set-up, the last
// irreversible ply between them, and the key history entry of the current
// game ply holding the current key (in the pre-flip form DoMove stores).
// Includes PositionIsConsistent.
int GameStateIsConsistent(const Position* position, char* why, size_t whySize);
