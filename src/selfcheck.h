// selfcheck.h - consistency checks of the Position record: what DoMove and
// UndoMove keep incrementally against a recount from the mailbox board, and
// the game-level fields against the game record. Cheap enough to run after
// every make and take-back in a debug build; no allocation, no output.
#pragma once

#include <cstddef>

#include "engine.h"

// Nonzero when the kept state (key, bitboards, material, pawn counts, king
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
