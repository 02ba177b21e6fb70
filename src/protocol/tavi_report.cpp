// tavi_report.cpp - what a search says in the console dialect: the depth
// banner, each new best line, the summary of a depth and the end of a
// stopped search.
#include <cstdlib>

#include "platform/output.h"
#include "protocol/tavi.h"
#include "search/search.h"
#include "types.h"

namespace {

// Console scores are shown from White's side, in pawns.
double WhitePawns(const Position* p, int score) { return (p->sideToMove == White ? score : -score) / 100.0; }

void ShowIterationBegins(int depth) {
    PrintOut("          +-------------------------+  \n");
    PrintOut("+=========| SEARCHING WITH DEPTH %2.2d |=========+\n", depth);
    PrintOut("          +-------------------------+  \n");
}

void ShowNewBestLine(const ReportedBest* best) {
    const Position* p = best->root;
    // A mating line ends with the mating move, marked; the mated side's
    // last entry is not shown.
    const bool mate = std::abs(best->score) > MateBound && best->walkLength >= 2;
    const int shown = mate ? best->walkLength - 1 : best->walkLength;
    const bool whiteRoot = p->sideToMove == White;
    PrintOut("->");
    for (int k = 1; k <= shown; k++) {
        const bool whiteMove = (k % 2 == 1) == whiteRoot;
        const int number = whiteRoot ? p->moveNumber + (k - 1) / 2 : p->moveNumber + k / 2;
        PrintOut(whiteMove ? "  %d." : "  %d...", number);
        TAVIPrintMove(mate && k == shown ? best->line[k] | MateMark : best->line[k]);
    }
    if (!mate && std::abs(best->score) < MateBound)
        PrintOut(" -> %+.2f\n", WhitePawns(p, best->score));
    else
        PrintOut(" -> #%d\n", best->walkLength / 2);
}

void ShowIterationEnded(const ReportedIteration* iteration) {
    static const char rule[] =
        "\n+-------------------+--------------+--------------+---------------------+\n";
    PrintOut("\n\nDepth %d completed, all other moves are inferior.", iteration->depth);
    PrintOut("%s", rule);
    if (std::abs(iteration->score) <= MateBound)
        PrintOut("  Nodes: %-10lld | NPS: %-7lld | Score: %+.2f | Best move: ", (long long)iteration->nodes,
                 (long long)iteration->nps, WhitePawns(iteration->root, iteration->score));
    else
        PrintOut("  Nodes: %-10lld | NPS: %-7lld | Score: #%-4d | Best move: ", (long long)iteration->nodes,
                 (long long)iteration->nps, iteration->walkLength / 2);
    TAVIPrintMove(iteration->best);
    PrintOut("%s\n\n", rule);
}

void ShowSearchStopped() { PrintOut("Search ended."); }

// Also a tool's quiet search reports the error so.
void ShowPlyLimit(int64_t nodes) {
    ReportError("explore", 178, "maximum depth reached!");
    PrintOut(" %lld ", (long long)nodes);
}

}  // namespace

const SearchReporter TaviReporter = {ShowIterationBegins, nullptr,           ShowNewBestLine, nullptr,
                                     ShowIterationEnded,  ShowSearchStopped, ShowPlyLimit};
const SearchReporter QuietReporter = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ShowPlyLimit};
