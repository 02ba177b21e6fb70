// uci_report.cpp - what a search says in the UCI dialect: the current move
// as it becomes the best, and the "info" lines.
#include <cstdio>
#include <cstdlib>

#include "board/notation.h"
#include "platform/output.h"
#include "protocol/uci.h"
#include "search/search.h"
#include "types.h"

namespace {

// The current move is shown from depth 3 on.
constexpr int CurrentMoveDepth = 3;

void ShowCurrentMove(const ReportedBest* best) {
    if (best->depth < CurrentMoveDepth) return;
    char text[8];
    MoveToUci(best->root, best->line[1], text);
    // The seldepth field carries the length of the line the move replaces.
    PrintOut("info currmove %s currmovenumber %d depth %d seldepth %d nps %lld\n", text, best->index + 1,
             best->depth, best->pvLength, (long long)best->nps);
}

// The score as a GUI reads it: a mate in moves, and the bound that a score
// outside the window it was searched with is.
void UciScore(int score, int alpha, int beta, char* text, size_t size) {
    const char* bound = score >= beta ? " lowerbound" : score <= alpha ? " upperbound" : "";
    if (std::abs(score) > MateBound)
        std::snprintf(text, size, "mate %d%s", MateMoves(score), bound);
    else
        std::snprintf(text, size, "cp %d%s", score, bound);
}

void ShowLine(const ReportedLine* line) {
    // A line without a score leaves the score out.
    char scoreText[48] = "";
    if (line->scored) {
        char score[40];
        UciScore(line->score, line->alpha, line->beta, score, sizeof score);
        std::snprintf(scoreText, sizeof scoreText, "score %s ", score);
    }
    char number[24] = "";
    if (line->multipv > 0) std::snprintf(number, sizeof number, "multipv %d ", line->multipv);
    char text[LineCapacity];
    int written =
        std::snprintf(text, sizeof text, "info depth %d seldepth %d %s%stime %lld nodes %lld nps %lld pv ",
                      line->depth, line->selDepth, number, scoreText, (long long)line->time,
                      (long long)line->nodes, (long long)line->nps);
    for (int k = 1; k <= line->length; k++) {
        char move[8];
        MoveToUci(line->root, line->moves[k], move);
        written += std::snprintf(text + written, sizeof text - size_t(written), "%s ", move);
    }
    PrintOut("%s\n", text);
}

void ShowPlyLimit(int64_t nodes) {
    ReportError("explore", 178, "maximum depth reached!");
    PrintOut(" %lld \n", (long long)nodes);
}

}  // namespace

const SearchReporter UciReporter = {nullptr, ShowCurrentMove, nullptr,     ShowLine,
                                    nullptr, nullptr,         ShowPlyLimit};
