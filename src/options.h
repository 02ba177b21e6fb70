// options.h - the engine's settings and the one table of the UCI options
// that announces them, reads and clamps them, and gives their defaults.
#pragma once

// The integer settings; the king-safety values shape the king-danger table,
// the aspiration windows the search's first two windows. A check option
// holds 0 or 1.
struct EngineOptionSet {
    int hash;  // megabytes of the transposition table
    int firstAspirationWindow;
    int secondAspirationWindow;
    int kingSafetyCare1;
    int kingSafetyCare2;
    int kingSafetyUpperLimit;
    int threads;  // the main thread and threads - 1 helpers
    int multiPv;  // the best root moves each UCI iteration reports
    int ponder;
    int limitStrength;
    int elo;       // the strength played at when limitStrength is on
    int chess960;  // Chess960 FENs and castling notation (the rule layer's Chess960Mode)
};
extern EngineOptionSet EngineOptions;

enum OptionType : int { OptionSpin, OptionCheck, OptionButton };

struct EngineOption {
    const char* name;
    int type;  // OptionType
    int defaultValue, min, max;
    int EngineOptionSet::*value;  // null for a button
    bool shapesKingDanger;        // the king-danger table is rebuilt after a change
    bool announcesCurrent;        // "uci" shows the current value as the default
};

// In the order "uci" announces them.
inline constexpr EngineOption EngineOptionTable[] = {
    {"Hash", OptionSpin, 32, 8, 512, &EngineOptionSet::hash, false, false},
    {"FirstAspirationWindow", OptionSpin, 15, 0, 250, &EngineOptionSet::firstAspirationWindow, false, true},
    {"SecondAspirationWindow", OptionSpin, 50, 0, 250, &EngineOptionSet::secondAspirationWindow, false, true},
    {"KingSafetyCare1", OptionSpin, 90, 0, 200, &EngineOptionSet::kingSafetyCare1, true, true},
    {"KingSafetyCare2", OptionSpin, 20, 0, 200, &EngineOptionSet::kingSafetyCare2, true, true},
    {"KingSafetyUpperLimit", OptionSpin, 200, 0, 1500, &EngineOptionSet::kingSafetyUpperLimit, true, true},
    {"Clear Hash", OptionButton, 0, 0, 0, nullptr, false, false},
    {"Threads", OptionSpin, 1, 1, 64, &EngineOptionSet::threads, false, false},
    {"MultiPV", OptionSpin, 1, 1, 64, &EngineOptionSet::multiPv, false, false},
    {"Ponder", OptionCheck, 0, 0, 1, &EngineOptionSet::ponder, false, false},
    {"UCI_LimitStrength", OptionCheck, 0, 0, 1, &EngineOptionSet::limitStrength, false, false},
    {"UCI_Elo", OptionSpin, 1750, 800, 1750, &EngineOptionSet::elo, false, false},
    {"UCI_Chess960", OptionCheck, 0, 0, 1, &EngineOptionSet::chess960, false, false},
};

constexpr EngineOptionSet DefaultEngineOptions() {
    EngineOptionSet options{};
    for (const EngineOption& option : EngineOptionTable)
        if (option.value) options.*option.value = option.defaultValue;
    return options;
}

// The entry of the named option, or null.
constexpr const EngineOption* FindEngineOption(const char* name) {
    for (const EngineOption& option : EngineOptionTable) {
        int i = 0;
        while (name[i] && name[i] == option.name[i]) i++;
        if (name[i] == option.name[i]) return &option;
    }
    return nullptr;
}
