// engine.h - the shared vocabulary of the engine: codes, the Move word, the
// Position record with its undo record, the board tables and the helpers that
// every unit uses. Everything here is platform-neutral.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

using Bitboard = uint64_t;
using HashKey = uint64_t;
using Move = uint32_t;
using Square = int;

// ---------------------------------------------------------------------------
// Codes

enum Side : int { Black = 0, White = 1 };

enum PieceKind : int {
    Empty = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6
};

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
    StatusWhiteMated = 1,      // search found a mate score positive for the root side
    StatusBlackMated = 2,      // search found a mate score not positive for the root side
    StatusStalemate = 10,
    StatusMaterialDraw = 11,
    StatusRepetitionDraw = 12,
    StatusFiftyMoveDraw = 13
};

enum Phase : int { PhaseOpening = -1, PhaseMiddlegame = 0, PhaseEndgame = 1 };

constexpr int MateValue = 32767;
constexpr int PieceValue[7] = {0, 100, 300, 300, 500, 900, 32767};
// What a piece adds to its side's material: kings are not counted.
constexpr int32_t MaterialValue[7] = {0, 100, 300, 300, 500, 900, 0};

// Named squares used by castling and the evaluation.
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

constexpr int Rank(int sq) { return sq >> 3; }
constexpr int Line(int sq) { return sq & 7; }
// The rank as the side sees it: 0 its back rank, 7 the opponent's.
constexpr int RelativeRank(int side, int sq) { return side == White ? Rank(sq) : 7 - Rank(sq); }
// The king's home square of a side; its rooks start 3 squares to the right
// and 4 to the left of it.
constexpr int KingHome(int side) { return side == White ? E1 : E8; }

// The kind of a board code (positive white, negative black, 0 empty).
constexpr int KindOf(int code) { return code < 0 ? -code : code; }

// The castling-flag bits of alreadymoved: a set bit is a right lost.
enum CastlingFlags : uint8_t { CastleShortLost = 1, CastleLongLost = 2, CastleBothLost = 3 };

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

constexpr Move MakeMove(int piece, int src, int dst, int special = 0, int promotion = 0,
                        int captured = 0) {
    return Move(piece) | Move(src) << 3 | Move(dst) << 9 | Move(special) << 15 |
           Move(promotion) << 18 | Move(captured) << 20;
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

struct Position {
    int8_t board[64];
    Bitboard sidePieces[2];
    Bitboard allPieces;
    Bitboard pawns[2];
    Bitboard knights[2];
    Bitboard bishops[2];
    Bitboard rooks[2];
    Bitboard queens[2];
    HashKey hashKey;
    int32_t material[2];
    int32_t pawnCount[2];
    int32_t lastIrreversible;
    int32_t halfmoveClock;
    int8_t kingSquare[2];
    int8_t sideToMove;
    int8_t epSquare;
    uint8_t alreadymoved[2];
    MoveBackup gameBackups[MaxGamePlies];
    HashKey keyHistory[KeyHistorySize];
    Move userMove;
    Move bestMove;
    Move rootMoves[MaxMoves];
    Move pv[PlyCapacity];
    Move killer1[PlyCapacity];
    Move killer2[PlyCapacity];
    int32_t phase;
    int64_t nodes;  // 64-bit so that a long analysis never wraps
    int32_t rootScores[MaxMoves];
    int32_t rootMoveCount;
    int32_t pvLength;
    int32_t gameStatus;
    int32_t ply;
    int32_t selDepth;
    int32_t moveNumber;
    int32_t gamePly;
    int32_t lastTo[PlyCapacity];
    int32_t rootAlreadymoved[2];
    // Game ply of the last set-up (0 for a new game, the FEN's ply otherwise):
    // taking back never goes below it, since older undo records were not written.
    int32_t setupPly;
};

// Bitboard piece sets by kind, for code that works per kind (kings have none).
inline Bitboard* KindBitboard(Position* p, int kind) {
    switch (kind) {
        case Pawn: return p->pawns;
        case Knight: return p->knights;
        case Bishop: return p->bishops;
        case Rook: return p->rooks;
        case Queen: return p->queens;
        default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Board tables (built once by InitTables, read-only afterwards)

extern Bitboard SquareMask[64];
extern Bitboard RankMask[8];
extern Bitboard FileMask[8];
extern Bitboard AheadMask[2][8];
extern Bitboard CastlePathShort[2];
extern Bitboard CastlePathLong[2];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard PawnPush[64][2];
extern Bitboard PawnAttacks[64][2];

// Diagonal geometry, fixed at compile time. The a1-h8 diagonal through sq
// starts on rank 1 or on the a-file and climbs one file to the right per rank;
// the h1-a8 diagonal starts on rank 1 or on the h-file and climbs to the left.
// square[k][sq] is the k-th square from that low end (0 beyond the length).
struct DiagonalGeometry {
    int32_t length[64];
    int32_t square[8][64];
};

constexpr DiagonalGeometry MakeDiagonals(int fileStep) {
    DiagonalGeometry g{};
    for (int sq = 0; sq < 64; sq++) {
        int r = sq >> 3, f = sq & 7;
        while (r > 0 && f - fileStep >= 0 && f - fileStep <= 7) r--, f -= fileStep;
        int k = 0;
        for (; r <= 7 && f >= 0 && f <= 7; r++, f += fileStep, k++) g.square[k][sq] = r * 8 + f;
        g.length[sq] = k;
    }
    return g;
}

inline constexpr DiagonalGeometry DiagA1H8 = MakeDiagonals(+1);
inline constexpr DiagonalGeometry DiagH1A8 = MakeDiagonals(-1);
inline constexpr const int32_t (&DiagA1H8Length)[64] = DiagA1H8.length;
inline constexpr const int32_t (&DiagA1H8Square)[8][64] = DiagA1H8.square;
inline constexpr const int32_t (&DiagH1A8Length)[64] = DiagH1A8.length;
inline constexpr const int32_t (&DiagH1A8Square)[8][64] = DiagH1A8.square;
static_assert(DiagA1H8Length[B1] == 7 && DiagA1H8Square[6][B1] == H7);
static_assert(DiagH1A8Length[H7] == 2 && DiagH1A8Square[1][H7] == G8);

extern Bitboard RankAttacks[64][256];
extern Bitboard FileAttacks[64][256];
extern Bitboard DiagA1H8Attacks[64][256];
extern Bitboard DiagH1A8Attacks[64][256];

// Masks of the two diagonals through a square and the file of the lowest
// square of each (used to collapse a diagonal into its 8-bit line index).
extern Bitboard DiagA1H8Mask[64];
extern Bitboard DiagH1A8Mask[64];
extern uint8_t DiagA1H8Shift[64];
extern uint8_t DiagH1A8Shift[64];
extern uint8_t ReverseByte[256];

struct ZobristKeySet {
    HashKey pieceKey[2][7][64];
    HashKey castleKey[2][4];
    HashKey epKey[64];
    HashKey sideKey;
};
extern ZobristKeySet ZobristKeys;

// ---------------------------------------------------------------------------
// Line indexes: the 8-bit occupancy of one line through sq, bit k standing for
// the k-th square of the line as the sliding tables number them. Each is a
// shift and a mask, or a mask and one multiplication that gathers the line's
// bits into the top byte.

inline int RankIndex(Bitboard occ, int sq) { return int((occ >> (8 * Rank(sq))) & 255); }

inline int FileIndex(Bitboard occ, int sq) {
    // Bit 8k of the shifted file lands on bit 56 + k.
    return int((((occ >> Line(sq)) & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56);
}

inline int DiagA1H8Index(Bitboard occ, int sq) {
    // Each square of the diagonal has its own file: folding the ranks onto the
    // top byte gives the squares by file, counted from the diagonal's low end.
    return int((((occ & DiagA1H8Mask[sq]) * 0x0101010101010101ULL) >> 56) >> DiagA1H8Shift[sq]);
}

inline int DiagH1A8Index(Bitboard occ, int sq) {
    // This diagonal runs from the h-file side towards the a-file, so its
    // squares come out of the fold in reverse order.
    return ReverseByte[((occ & DiagH1A8Mask[sq]) * 0x0101010101010101ULL) >> 56] >>
           DiagH1A8Shift[sq];
}

inline Bitboard DiagonalAttacks(Bitboard occ, int sq) {
    return DiagA1H8Attacks[sq][DiagA1H8Index(occ, sq)] | DiagH1A8Attacks[sq][DiagH1A8Index(occ, sq)];
}

inline Bitboard StraightAttacks(Bitboard occ, int sq) {
    return FileAttacks[sq][FileIndex(occ, sq)] | RankAttacks[sq][RankIndex(occ, sq)];
}

inline int CountBits(Bitboard b) {
#if defined(__POPCNT__)
    return std::popcount(b);
#else
    // Without the processor's instruction std::popcount becomes a library
    // call; this sum of bit fields is faster and needs nothing.
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
}
inline int FirstSquare(Bitboard b) { return std::countr_zero(b); }
inline int LastSquare(Bitboard b) { return 63 - std::countl_zero(b); }

// Iterate the set squares of a bitboard in increasing order.
#define FOR_EACH_SQUARE(sq, bitboard) \
    for (Bitboard bits_##sq = (bitboard); bits_##sq; bits_##sq &= bits_##sq - 1) \
        if (const int sq = FirstSquare(bits_##sq); true)

// ---------------------------------------------------------------------------
// Start-up, set-up, random numbers (init.cpp, position.cpp)

void InitTables(Position* position);
void InitBoardTables();
void InitHashKeys();
void SeedRandom(uint32_t seed);
uint64_t Random64();

void NewGame(Position* position);
int RebuildPosition(Position* position);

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
// rook at home, the right kept, the path empty, and neither the king's square
// nor the two it crosses and reaches attacked.
int CastlingOpen(const Position* position, bool kingSide);
// The legal moves: both generators' moves that neither capture a king nor
// leave the mover's king attacked, in the generators' order. Returns the count.
int GenerateLegal(Position* position, Move* moves);
void PrintBitboard(Bitboard bitboard);
void DoMove(Position* position, Move move, MoveBackup* backup);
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

// The key that RebuildPosition would compute: for self-checks and tests.
HashKey ComputeHashKey(const Position* position);

// ---------------------------------------------------------------------------
// Text (parse.cpp, tavi.cpp)

char* ParseFen(Position* position, char* text);
// Reads a decimal number as atoi does, but saturating and clamped to [low, high].
int64_t ReadDecimal(const char* text, int64_t low, int64_t high);
Move ParseMove(Position* position, const char* text);
// The text of a piece kind's board glyph: the console code page's byte on
// Windows, its UTF-8 picture elsewhere.
const char* PieceGlyph(int kind);
void PrintBoard(const Position* position);
void TAVIPrintMove(Move move);
// Coordinate text of a move ("e2e4", "e7e8q"); buffer of at least 6 bytes.
void MoveToUci(Move move, char* text);
