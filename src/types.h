// types.h - the engine's vocabulary: piece, side and status codes, squares,
// capacities, the Move word and its fields, the Position record and its undo
// record. Records and tiny accessors only.
#pragma once

#include <cstddef>
#include <cstdint>

using Bitboard = uint64_t;
using HashKey = uint64_t;
using Move = uint32_t;
using Square = int;

// ---------------------------------------------------------------------------
// Codes

enum Side : int { Black = 0, White = 1 };

enum PieceKind : int { Empty = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

enum MoveSpecial : int {
    SpecialNone = 0,
    SpecialPromotion = 1,
    SpecialDoublePush = 2,
    SpecialEnPassant = 3,
    SpecialCastling = 4,
    SpecialKingCapture = 5
};

enum GameStatus : int {
    StatusRunning = 0,
    // The search found a mate score: for the side to move at its root, or
    // against it.
    StatusRootSideMates = 1,
    StatusRootSideMated = 2,
    StatusStalemate = 10,
    StatusMaterialDraw = 11,
    StatusRepetitionDraw = 12,
    StatusFiftyMoveDraw = 13
};

enum Phase : int { PhaseOpening = -1, PhaseMiddlegame = 0, PhaseEndgame = 1 };

// A side checkmated scores ply - MateValue; scores of a greater magnitude
// than MateBound are mates.
constexpr int MateValue = 32767;
constexpr int MateBound = 30000;
constexpr int PieceValue[7] = {0, 100, 300, 300, 500, 900, 32767};
// What a piece adds to its side's material: kings are not counted.
constexpr int32_t MaterialValue[7] = {0, 100, 300, 300, 500, 900, 0};

// Named squares used by castling and the evaluation.
// clang-format off
enum : int {
    A1 = 0, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8
};
// clang-format on

constexpr int Rank(int sq) { return sq >> 3; }
constexpr int File(int sq) { return sq & 7; }
// The rank as the side sees it: 0 its back rank, 7 the opponent's.
constexpr int RelativeRank(int side, int sq) { return side == White ? Rank(sq) : 7 - Rank(sq); }
// The king's home square of a side; its rooks start 3 squares to the right
// and 4 to the left of it.
constexpr int KingHome(int side) { return side == White ? E1 : E8; }

// The kind of a board code (positive white, negative black, 0 empty).
constexpr int KindOf(int code) { return code < 0 ? -code : code; }

// The castling-flag bits of alreadymoved: a set bit is a right lost.
enum CastlingFlags : uint8_t { CastleShortLost = 1, CastleLongLost = 2, CastleBothLost = 3 };
// A castling's wing: the king's side (towards h, flag CastleShortLost) or the queen's.
enum CastlingWing : int { WingShort = 0, WingLong = 1 };
// Where castling takes the king and its rook, whatever files they start on.
constexpr int CastlingKingTarget(int side, int wing) {
    return (side == White ? 0 : 56) + (wing == WingShort ? 6 : 2);
}
constexpr int CastlingRookTarget(int side, int wing) {
    return (side == White ? 0 : 56) + (wing == WingShort ? 5 : 3);
}

// ---------------------------------------------------------------------------
// Capacities.
//
// The game record holds MaxGamePlies game moves. During a search keys are
// stored at gamePly + ply, so the key history also covers PlyCapacity entries
// beyond the record. The search never goes deeper than MaxSearchPly.
//
// MaxMoves: every target square can be reached by at most 16 pieces (the
// nearest piece in each of the 8 directions, and 8 knights), of which at most
// three are pawns whose promotions count four times: 25 moves per target.
// Every own piece has at most 27 targets. With n own pieces a board therefore
// holds at most min(27 n, 25 (64 - n)) < 864 pseudo-legal moves, so a list of
// 1024 can never overflow, whatever position a FEN sets up.
constexpr int MaxGamePlies = 2048;
constexpr int PlyCapacity = 256;
constexpr int MaxSearchPly = 199;
constexpr int KeyHistorySize = MaxGamePlies + PlyCapacity + 8;
constexpr int MaxMoves = 1024;
// The longest "position startpos moves ..." line a full game record needs is
// about 24 + 6 x MaxGamePlies bytes.
constexpr int LineCapacity = 16384;
// The search runs on at most this many threads, the main thread included.
constexpr int MaxSearchThreads = 64;

// ---------------------------------------------------------------------------
// The Move word:
//   bits 0-2 piece, 3-8 src, 9-14 dst, 15-17 special,
//   18-19 promotion (kind - 2), 20-22 captured, 23 mate mark (display only).

constexpr int MovePiece(Move m) { return int(m & 7); }
constexpr int MoveSrc(Move m) { return int((m >> 3) & 63); }
constexpr int MoveDst(Move m) { return int((m >> 9) & 63); }
constexpr int MoveSpecialOf(Move m) { return int((m >> 15) & 7); }
constexpr int MovePromotion(Move m) { return int((m >> 18) & 3); }
constexpr int MoveCaptured(Move m) { return int((m >> 20) & 7); }
constexpr Move MateMark = Move(1) << 23;

constexpr Move MakeMove(int piece, int src, int dst, int special = 0, int promotion = 0, int captured = 0) {
    return Move(piece) | Move(src) << 3 | Move(dst) << 9 | Move(special) << 15 | Move(promotion) << 18 |
           Move(captured) << 20;
}

// ---------------------------------------------------------------------------
// Records

struct MoveBackup {
    uint8_t special;
    uint8_t src;
    uint8_t dst;
    uint8_t piece;
    uint8_t placed;
    int8_t epSquare;
    int32_t captured;
    int32_t halfmoveClock;
    int32_t lastIrreversible;
    uint8_t alreadymoved[2];
};

// Where each side's king and castling rooks start, and what a castling needs,
// by side and wing. Standard chess is the king on e and the rooks on h and a;
// a Chess960 set-up puts them on other files of the back rank. Set with the
// position (SetCastling) and never changed by a move.
struct CastlingSetup {
    Bitboard empty[2][2];  // must be free, the castling king and rook aside
    Bitboard walk[2][2];   // the king's home, the squares it crosses and its target
    HashKey keys[2][4];    // a side's rights in the key, by its flags
    int8_t kingHome[2];
    int8_t rookHome[2][2];
};

struct Position {
    int8_t board[64];
    Bitboard sidePieces[2];
    Bitboard allPieces;
    // The squares of each kind of piece, by kind and side. Indexed by the
    // 3-bit kind code itself, so that a move's piece edits need no branch on
    // it; the rows of codes 0 and 7 stay empty.
    Bitboard pieces[8][2];
    HashKey hashKey;
    // The pawns' share of hashKey alone: the evaluation's pawn table is keyed by it.
    HashKey pawnKey;
    int32_t material[2];
    int32_t pawnCount[2];
    int32_t lastIrreversible;
    int32_t halfmoveClock;
    int8_t kingSquare[2];
    int8_t sideToMove;
    int8_t epSquare;
    uint8_t alreadymoved[2];
    CastlingSetup castling;
    MoveBackup gameBackups[MaxGamePlies];
    HashKey keyHistory[KeyHistorySize];
    Move userMove;
    // Nonzero once a search has run on this position since NewGame cleared
    // it: the first search after a new game forgets what the last search
    // left in its thread's record (killers, root moves and scores).
    int32_t searched;
    int32_t phase;
    int32_t gameStatus;
    int32_t ply;
    int32_t moveNumber;
    int32_t gamePly;
    int32_t lastTo[PlyCapacity];
    int32_t rootAlreadymoved[2];
    // Game ply of the last set-up (0 for a new game, the FEN's ply otherwise):
    // taking back never goes below it, since older undo records were not written.
    int32_t setupPly;
};
