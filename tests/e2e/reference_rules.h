// reference_rules.h - a second, independent statement of the rules of chess,
// used by the tests to judge the engine's answers. It is a plain 8x8 mailbox
// generator that shares no code with the engine: an engine bug cannot hide by
// agreeing with itself. Slow and simple on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The position every game starts from.
constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

enum RefSide { RefWhite = 0, RefBlack = 1 };

struct RefPosition {
    // Square index rank * 8 + file: a1 = 0, h1 = 7, a8 = 56, h8 = 63.
    // '.' is an empty square, "PNBRQK" are white and "pnbrqk" black pieces.
    char board[64];
    RefSide toMove;
    // castle[side][0] king side, castle[side][1] queen side. RefSetFen keeps a
    // right only with king and rook at home, so a rook that arrives there
    // later never brings a dropped right back.
    bool castle[2][2];
    // Chess960: castling rooks anywhere on the back rank, castling written as
    // the king taking its rook (e1h1), FENs in Shredder-FEN (HAha) or X-FEN.
    // The homes are those of the rights set; e, h and a in standard chess.
    bool chess960;
    int kingHome[2];
    int rookHome[2][2];
    // The square a capturing pawn moves to, or -1. RefSetFen keeps it only
    // when a double step can just have crossed it.
    int epSquare;
    int halfmoveClock;
    int fullmoveNumber;
};

// Reads a FEN (the two counters may be missing). False on malformed text, on
// anything but exactly one king a side, and on pawns on the first or last
// rank. Castling and en-passant fields that name what cannot be are accepted
// and then taken as no right and no en-passant square.
bool RefSetFen(RefPosition* p, const std::string& fen, bool chess960 = false);
// The FEN of the position as RefPosition holds it (unusable fields as "-");
// Shredder-FEN castling letters in Chess960.
std::string RefFen(const RefPosition& p);
// The legal moves in UCI coordinates: "e2e4", "e7e8q", castling as "e1g1"
// (as "e1h1" in Chess960).
std::vector<std::string> RefLegalMoves(const RefPosition& p);
// Plays the move when it is legal; false (and the position untouched) if not.
bool RefPlayMove(RefPosition* p, const std::string& uci);
// Whether the side's king is attacked.
bool RefInCheck(const RefPosition& p, RefSide side);
// How many of the moves, from the first on, can be played one after another
// from the FEN; -1 when the FEN itself is refused.
int RefLegalPrefix(const std::string& fen, const std::vector<std::string>& moves, bool chess960 = false);
// The number of legal move sequences of the given length.
uint64_t RefPerft(const RefPosition& p, int depth);

// A random position for the engine to face: one king each, up to a dozen
// other pieces, no pawn on the first or last rank, kings apart, and castling
// and en-passant fields that are sometimes true, sometimes impossible (rights
// without king or rook at home, en-passant squares on the wrong rank or
// without an enemy pawn behind them, often with a pawn of ours beside a piece
// there that a careless generator would let it take "en passant"). With sideNotToMoveInCheck the side that
// has just moved is left in check, which no game reaches; otherwise it never is. The same seed always gives
// the same FEN.
std::string RefRandomFen(uint32_t seed, bool sideNotToMoveInCheck = false);
