// uci.cpp - the UCI dialect: the identity and options, the command handler
// with its deferral of commands that arrive during a search, and go.
#include <cstdint>
#include <cstring>

#include "eval.h"
#include "output.h"
#include "platform.h"
#include "search.h"
#include "uci.h"

// The announced ranges of the spin options; every value set is held to them.
constexpr int HashMin = 8, HashMax = 512;
constexpr int WindowMin = 0, WindowMax = 250;
constexpr int CareMin = 0, CareMax = 200;
constexpr int UpperLimitMin = 0, UpperLimitMax = 1500;
// A clock time buys a fortieth of itself for the move.
constexpr int MovesPerClock = 40;

void AnswerUci() {
    PrintOut("\n");
    PrintOut("id name Marolith QV\n");
    PrintOut("id author Arvid Lomkes\n");
    PrintOut("option name Hash type spin default 32 min 8 max 512\n");
    PrintOut("option name FirstAspirationWindow type spin default %d min 0 max 250\n",
             EngineOptions.firstAspirationWindow);
    PrintOut("option name SecondAspirationWindow type spin default %d min 0 max 250\n",
             EngineOptions.secondAspirationWindow);
    PrintOut("option name KingSafetyCare1 type spin default %d min 0 max 200\n", EngineOptions.kingSafetyCare1);
    PrintOut("option name KingSafetyCare2 type spin default %d min 0 max 200\n", EngineOptions.kingSafetyCare2);
    PrintOut("option name KingSafetyUpperLimit type spin default %d min 0 max 1500\n",
             EngineOptions.kingSafetyUpperLimit);
    PrintOut("option name Clear Hash type button\n");
    PrintOut("uciok\n");
    std::fflush(stdout);
}

static int StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// ---------------------------------------------------------------------------
// setoption

struct SpinOption {
    const char* prefix;
    int* value;
    int min, max;
    bool shapesKingDanger;
};

static void SetOption(const char* text) {
    // Each name is looked for where the previous match ended, in this order.
    const char* at = text;
    if (StartsWith(at, "Clear Hash")) {
        ClearHash();
        at += std::strlen("Clear Hash");
    }
    if (StartsWith(at, "Hash value ")) {
        at += std::strlen("Hash value ");
        EngineOptions.hash = int(ReadDecimal(at, HashMin, HashMax));
        ResizeHashTable(EngineOptions.hash);
    }
    const SpinOption spins[] = {
        {"KingSafetyCare1 value ", &EngineOptions.kingSafetyCare1, CareMin, CareMax, true},
        {"KingSafetyCare2 value ", &EngineOptions.kingSafetyCare2, CareMin, CareMax, true},
        {"FirstAspirationWindow value ", &EngineOptions.firstAspirationWindow, WindowMin, WindowMax, false},
        {"SecondAspirationWindow value ", &EngineOptions.secondAspirationWindow, WindowMin, WindowMax, false},
        {"KingSafetyUpperLimit value ", &EngineOptions.kingSafetyUpperLimit, UpperLimitMin, UpperLimitMax, true},
    };
    for (const SpinOption& spin : spins) {
        if (!StartsWith(at, spin.prefix)) continue;
        at += std::strlen(spin.prefix);
        *spin.value = int(ReadDecimal(at, spin.min, spin.max));
        if (spin.shapesKingDanger) BuildKingDangerTable();
    }
}

// ---------------------------------------------------------------------------
// position

static void SetUpPosition(Position* p, char* text) {
    char* moves;
    if (StartsWith(text, "fen ")) {
        moves = ParseFen(p, text + 4);
    } else if (StartsWith(text, "startpos")) {
        NewGame(p);
        moves = text + std::strlen("startpos");
        if (*moves) moves++;  // one separator after the word
    } else {
        ReportError("uci", 114, "erroneous position statement!");
        return;
    }
    if (!moves) return;
    while (*moves == ' ') moves++;  // a run of blanks separates as one does
    if (!StartsWith(moves, "moves ")) return;
    char* cursor = moves + std::strlen("moves ");
    for (;;) {
        while (*cursor == ' ') cursor++;
        if (!*cursor) return;
        char* word = cursor;
        while (*cursor && *cursor != ' ') cursor++;
        if (*cursor) *cursor++ = '\0';
        const Move move = ParseMove(p, word);
        if (!move) {
            ReportError("uci", 127, "erroneous move in 'position' command");
            continue;
        }
        if (!MakeGameMove(p, move)) {
            ReportError("uci", 110, "the game record holds %d plies: moves from %s on refused",
                        MaxGamePlies, word);
            return;
        }
    }
}

// ---------------------------------------------------------------------------

void HandleUciCommand(Position* position, const char* text) {
    // A copy of our own: the text may be PendingCommand, refilled below, and
    // this handler is entered again from inside a search.
    char line[LineCapacity + 1] = {};
    std::strncpy(line, text, LineCapacity);
    PendingCommand[0] = '\0';

    if (std::strcmp(line, "isready") == 0) {
        PrintOut("readyok\n");
        return;
    }
    if (std::strcmp(line, "stop") == 0) {
        Searching = 0;
        return;
    }
    // "quit", "go" and "position" never run under a search: they stop it and
    // wait in PendingCommand until it has unwound.
    if (std::strcmp(line, "quit") == 0) {
        if (Searching) {
            Searching = 0;
            std::strcpy(PendingCommand, line);
        } else {
            KeepRunning = 0;
        }
        return;
    }
    if (StartsWith(line, "setoption name ")) {
        SetOption(line + std::strlen("setoption name "));
        return;
    }
    if (StartsWith(line, "go ")) {
        if (Searching) {
            Searching = 0;
            std::strcpy(PendingCommand, line);
            return;
        }
        HandleGo(position, line + 3);
        std::fflush(stdout);
        return;
    }
    if (StartsWith(line, "position ")) {
        if (Searching) {
            Searching = 0;
            std::strcpy(PendingCommand, line);
            return;
        }
        SetUpPosition(position, line + std::strlen("position "));
    }
}

// ---------------------------------------------------------------------------
// go

// The clock of the side to move, "wtime" or "btime", named anywhere in the
// arguments; returns 0 when it is not given.
static int FindOwnClock(const Position* p, const char* arguments, int64_t* clock) {
    const char* word = p->sideToMove == White ? "wtime " : "btime ";
    for (const char* at = arguments; (at = std::strstr(at, word)) != nullptr; at++) {
        if (at == arguments || at[-1] == ' ') {
            *clock = ReadDecimal(at + std::strlen(word), INT64_MIN, INT64_MAX);
            return 1;
        }
    }
    return 0;
}

// A root move the side to move may play: pseudo-legal, no king capture, and
// not leaving its own king attacked.
static int IsLegalRootMove(Position* p, Move move) {
    if (!move || MoveCaptured(move) == King) return 0;
    bool listed = false;
    for (int i = 0; i < p->rootMoveCount && !listed; i++) listed = p->rootMoves[i] == move;
    if (!listed) return 0;
    MoveBackup backup;
    DoMove(p, move, &backup);
    const int legal = !IsAttacked(p, p->kingSquare[p->sideToMove]);
    UndoMove(p, &backup);
    return legal;
}

void HandleGo(Position* p, const char* arguments) {
    // 1-2. The keywords, each tested where the previous match left off; the
    // last that matches sets the kind of limit.
    SearchLimits = {};
    enum { None, Infinite, Depth, Nodes, Movetime, Clock } mode = None;
    const char* at = arguments;
    if (StartsWith(at, "infinite")) mode = Infinite;
    if (StartsWith(at, "depth ")) mode = Depth, at += 6;
    if (StartsWith(at, "nodes ")) mode = Nodes, at += 6;
    if (StartsWith(at, "movetime ")) mode = Movetime, at += 9;
    if (at[0] && StartsWith(at + 1, "time ")) mode = Clock, at += 6;
    // 3. Nothing known: no search and no answer.
    if (mode == None) {
        Searching = 0;
        return;
    }
    // 4. The limit.
    int64_t limit = ReadDecimal(at, INT64_MIN, INT64_MAX);
    if (mode == Clock) {
        // The engine's own clock; the first clock named when its own is not.
        FindOwnClock(p, arguments, &limit);
        limit /= MovesPerClock;
    }
    if (mode == Depth) SearchLimits.hasDepth = true, SearchLimits.depth = limit;
    if (mode == Nodes) SearchLimits.hasNodes = true, SearchLimits.nodes = limit;
    if (mode == Movetime || mode == Clock) SearchLimits.hasTime = true, SearchLimits.time = limit;
    // 5-7. Start: clock, counters, the castling rights the evaluation
    // compares with, and the root moves.
    SearchStart = SearchClock();
    // Only this search's findings may end a console game, never a status
    // left by an earlier search or set-up.
    p->gameStatus = StatusRunning;
    p->nodes = 0;
    Searching = 1;
    p->rootAlreadymoved[0] = p->alreadymoved[0];
    p->rootAlreadymoved[1] = p->alreadymoved[1];
    p->rootMoveCount = GenerateN(p, p->rootMoves, GenerateAP(p, p->rootMoves, 0));

    // What to play if no iteration completes: the first legal move, never a
    // move left from an earlier search.
    Move fallback = 0;
    for (int i = 0; i < p->rootMoveCount && !fallback; i++)
        if (IsLegalRootMove(p, p->rootMoves[i])) fallback = p->rootMoves[i];
    p->bestMove = 0;
    // Nor does a report show the line of an earlier search or position.
    p->pvLength = 0;

    // 8. The search; in the console a key press may end it.
    if (InterfaceMode == ModeConsole) PlatformBeginKeyWatch();
    IterativeDeepening(p);
    if (InterfaceMode == ModeConsole) PlatformEndKeyWatch();
    if (!IsLegalRootMove(p, p->bestMove)) p->bestMove = fallback;

    // 9. The answer.
    if (InterfaceMode == ModeUci) {
        char text[8] = "0000";
        if (p->bestMove) MoveToUci(p->bestMove, text);
        PrintOut("bestmove %s\n", text);
    }
}
