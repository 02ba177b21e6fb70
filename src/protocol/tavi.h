// tavi.h - what the console dialect shows: the board diagram, the prompt
// before each line, the game-end announcements, its move text and what a
// search says.
#pragma once

#include "search/search.h"  // SearchReporter
#include "types.h"

// What a search says in the console, and in the tools' quiet mode (only the
// ply limit's error, which the output layer sends to standard error there,
// and its node count).
extern const SearchReporter TaviReporter;
extern const SearchReporter QuietReporter;

// Prints a move as the console dialect writes it: piece glyph, from-square,
// '-' or 'x', to-square ("0-0" castling, " e.p.", "=" and the promotion's
// glyph, "#" for a mate mark).
void TAVIPrintMove(Move move);

void PrintBoard(const Position* position);
// The board, the check banner and the prompt shown before each console line.
void ShowConsolePrompt(const Position* position);
// When the game is over: prints the result, sets up a new game, returns 1.
int AnnounceGameEnd(Position* position);
