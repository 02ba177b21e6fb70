// test_eval_support.h - shared by the evaluation tests: positions set up as
// the command loop leaves them, and the printed report read back into lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "types.h"

// The FEN, with the castling flags also taken as the root's (as the command
// loop copies them), or the root's from rootCastling (FEN castling text).
void SetupEval(Position* position, const std::string& fen, const char* rootCastling = nullptr);

// What the body prints through PrintOut, with standard output kept off the
// test log meanwhile; a failure when standard output and the log differ.
std::string QuietCapture(const std::function<void()>& body);

// Evaluates with the report on; returns the printed text, the value in *value.
std::string EvalReport(Position* position, int* value = nullptr);

// One printed line of the report. value: centipawns as printed (White's view)
// for score lines, points for danger lines. where: the square text ("(e4)",
// "....") or the wing tag ("[QS]", "[KS]").
struct ReportLine {
    std::string section;
    std::string label;
    std::string where;
    std::string colour;
    int value;
    bool danger;
};

// Splits a report into its lines; a line that fits neither layout, or text
// before the first header, is a test failure.
std::vector<ReportLine> ParseReport(const std::string& text);

// The colour-mirrored position: ranks flipped, colours swapped, side to move,
// castling flags (current and root) swapped; same gamePly and ply.
void MirrorPosition(const Position* from, Position* to);
