// search_strength.cpp - strength levels. A weakened engine searches a node
// budget that grows with the level, finds its best few root moves with exact
// scores, and plays one of those within a margin of the best at random:
// weaker as a person is, by seeing less and choosing a little loosely, and
// never the same game twice.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "options.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

// The strength levels' scale: the nodes at the lowest level, the level at
// which the margin would close (above the highest weakened level, which so
// still chooses a little loosely), and the margin's growth below it
// (centipawns per 100 points of level).
constexpr double StrengthBaseNodes = 1429;
constexpr int StrengthTopElo = 1770;
constexpr int StrengthMarginSlope = 12;

bool StrengthLimited() {
    return InterfaceMode == ModeUci && EngineOptions.limitStrength &&
           EngineOptions.elo < FindEngineOption("UCI_Elo")->max;
}

// Node budget and margin by level: the nodes double every 100 points of
// level from 1350 up, every 150 below and every 225 below 1100, as at such
// small budgets a doubling is worth more between two weakened engines. The
// margin closes towards the top.
int64_t StrengthNodes(int elo) {
    struct Stretch {
        int from, to;
        double perDoubling;
    };
    constexpr Stretch Stretches[] = {{800, 1100, 225}, {1100, 1350, 150}, {1350, 1 << 30, 100}};
    double doublings = 0;
    for (const Stretch& s : Stretches)
        if (elo > s.from) doublings += (std::min(elo, s.to) - s.from) / s.perDoubling;
    return int64_t(StrengthBaseNodes * std::exp2(doublings));
}

int StrengthMargin(int elo) {
    const int margin = (StrengthTopElo - elo) * StrengthMarginSlope / 100;
    return margin > 0 ? margin : 0;
}

void ApplyStrengthLimit(SearchLimitSet* limits) {
    if (!StrengthLimited()) return;
    const int64_t budget = StrengthNodes(EngineOptions.elo);
    if (!limits->hasNodes || limits->nodes > budget) limits->nodes = budget;
    limits->hasNodes = true;
}

uint64_t NextRandom(uint64_t* state) {
    // splitmix64
    uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Its own generator, seeded once from the clock and an address, so that two
// engines started together do not choose alike.
static uint64_t* StrengthRandomState() {
    static uint64_t state = 0;
    if (state == 0) {
        int local = 0;
        state = (uint64_t(PlatformTimeSeconds()) << 20) ^ uint64_t(PlatformMilliseconds()) ^
                uint64_t(reinterpret_cast<uintptr_t>(&local)) ^ 0x9E3779B97F4A7C15ULL;
    }
    return &state;
}

// Among the lines within the margin of the best, the closer a line the
// likelier: its weight is what is left of the margin, plus one. A mate
// found is never let go.
int ChooseWeightedLine(const RootLine* lines, int count, Move best, int margin, uint64_t* state) {
    int bestScore = -MateValue;
    for (int k = 0; k < count; k++)
        if (lines[k].moves[1] == best) bestScore = lines[k].score;
    if (bestScore == -MateValue || std::abs(bestScore) > MateBound) return -1;
    int64_t total = 0;
    int64_t weights[MaxLines] = {};
    for (int k = 0; k < count; k++) {
        const int gap = bestScore - lines[k].score;
        if (lines[k].depth == 0 || lines[k].length < 1 || gap < 0 || gap > margin ||
            std::abs(lines[k].score) > MateBound)
            continue;
        weights[k] = margin - gap + 1;
        total += weights[k];
    }
    if (total == 0) return -1;
    int64_t pick = int64_t(NextRandom(state) % uint64_t(total));
    for (int k = 0; k < count; k++) {
        if (pick < weights[k]) return k;
        pick -= weights[k];
    }
    return -1;
}

void ChooseWeakerLine(SearchThread* main, const RootLine* lines, int count) {
    const int k = ChooseWeightedLine(lines, std::min(count, MaxLines), main->bestMove,
                                     StrengthMargin(EngineOptions.elo), StrengthRandomState());
    if (k < 0) return;
    // The line chosen is shown as the first line, so that a GUI shows the
    // move it is given.
    if (lines[k].moves[1] != main->bestMove) ReportRootLine(main, &lines[k]);
    PlayBestLine(main, &lines[k]);
}
