// test_support.h - shared set-up for the unit tests: the tables built once
// with a fixed seed, positions from FEN, and capture of printed output.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "e2e/reference_rules.h"  // StartFen
#include "types.h"

// Builds the board tables, fixed-seed keys and the transposition table
// (once per test binary).
void InitTestTables();

// Sets up the position from a FEN (a fresh game record); also fixtures that
// leave the side not to move in check, which the engine's parser refuses.
void SetupFen(Position* position, const std::string& fen);

// Runs the function and returns everything it printed through PrintOut (the
// log's copy); standard output's copy goes to *printed, or nowhere. Neither
// reaches the test log.
std::string CaptureOutput(const std::function<void()>& body, std::string* printed = nullptr);

// Runs the function with standard input reading the text and then its end,
// as a GUI's pipe would deliver it; the line reader starts afresh before
// and after.
void WithInput(const std::string& text, const std::function<void()>& body);

// A published perft count: the leaves of the legal move tree of the given
// depth from the FEN.
struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};
// Test names show the position and depth instead of the record's bytes.
void PrintTo(const PerftCase& c, std::ostream* out);
// The engine's count for the case.
uint64_t CountPerft(const PerftCase& c);
