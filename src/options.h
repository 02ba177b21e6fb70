// options.h - the engine's settings and the one table of the UCI options
// that announces them, reads and clamps them, and gives their defaults.
#pragma once

// The integer settings; the king-safety values shape the king-danger table,
// the aspiration windows the search's first two windows.
struct EngineOptionSet {
    int hash;  // megabytes of the transposition table
    int firstAspirationWindow;
    int secondAspirationWindow;
    int kingSafetyCare1;
    int kingSafetyCare2;
    int kingSafetyUpperLimit;
};
extern EngineOptionSet EngineOptions;

struct SpinOption {
    const char* name;
    int defaultValue, min, max;
    int EngineOptionSet::*value;
    bool shapesKingDanger;  // the king-danger table is rebuilt after a change
    bool announcesCurrent;  // "uci" shows the current value as the default
};

// In the order "uci" announces them.
inline constexpr SpinOption SpinOptions[] = {
    {"Hash", 32, 8, 512, &EngineOptionSet::hash, false, false},
    {"FirstAspirationWindow", 15, 0, 250, &EngineOptionSet::firstAspirationWindow, false, true},
    {"SecondAspirationWindow", 50, 0, 250, &EngineOptionSet::secondAspirationWindow, false, true},
    {"KingSafetyCare1", 90, 0, 200, &EngineOptionSet::kingSafetyCare1, true, true},
    {"KingSafetyCare2", 20, 0, 200, &EngineOptionSet::kingSafetyCare2, true, true},
    {"KingSafetyUpperLimit", 200, 0, 1500, &EngineOptionSet::kingSafetyUpperLimit, true, true},
};
inline constexpr int SpinOptionCount = int(sizeof SpinOptions / sizeof SpinOptions[0]);

constexpr EngineOptionSet DefaultEngineOptions() {
    EngineOptionSet options{};
    for (const SpinOption& spin : SpinOptions) options.*spin.value = spin.defaultValue;
    return options;
}

// The entry of the named option, or null.
constexpr const SpinOption* FindSpinOption(const char* name) {
    for (const SpinOption& spin : SpinOptions) {
        int i = 0;
        while (name[i] && name[i] == spin.name[i]) i++;
        if (name[i] == spin.name[i]) return &spin;
    }
    return nullptr;
}
