// notation.h - the texts of positions and moves: FEN, move text in
// coordinate and short algebraic notation, the UCI move text, and the
// decimal reader every number of a command goes through.
#pragma once

#include <cstdint>

#include "types.h"

// Sets the position up from a FEN and returns where a move list after it
// starts (null: none). A FEN refused is reported and leaves the position as
// it was; *accepted tells the two apart.
char* ParseFen(Position* position, char* text);
char* ParseFen(Position* position, char* text, bool* accepted);
// Reads a decimal number as atoi does, but saturating and clamped to [low, high].
int64_t ReadDecimal(const char* text, int64_t low, int64_t high);
Move ParseMove(Position* position, const char* text);
// Coordinate text of a move ("e2e4", "e7e8q"); buffer of at least 6 bytes.
// Castling is the king's move (e1g1).
void MoveToUci(Move move, char* text);
// The same in the UCI notation of the mode: with Chess960Mode on, castling
// is the king taking its own rook (e1h1, f1h1, b1a1).
void MoveToUci(const Position* position, Move move, char* text);
