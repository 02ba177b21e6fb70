// uci.cpp - the UCI dialect: the identity and options, the command handler
// and go.
#include <cstdint>
#include <cstring>

#include "board/notation.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "options.h"
#include "platform/output.h"
#include "protocol/tavi.h"
#include "protocol/uci.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/threads.h"
#include "types.h"

int KeepRunning = 1;

// A clock time buys a fortieth of itself for the move.
constexpr int MovesPerClock = 40;

void AnswerReady() { PrintOut("readyok\n"); }

void AnswerUci() {
    PrintOut("\n");
    PrintOut("id name Marolith QV\n");
    PrintOut("id author Arvid Lomkes\n");
    for (const EngineOption& option : EngineOptionTable) {
        const int shown = option.announcesCurrent ? EngineOptions.*option.value : option.defaultValue;
        if (option.type == OptionSpin)
            PrintOut("option name %s type spin default %d min %d max %d\n", option.name, shown, option.min,
                     option.max);
        else if (option.type == OptionCheck)
            PrintOut("option name %s type check default %s\n", option.name, shown ? "true" : "false");
        else
            PrintOut("option name %s type button\n", option.name);
    }
    PrintOut("uciok\n");
    std::fflush(stdout);
}

static int StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// ---------------------------------------------------------------------------
// setoption

// The text after "setoption name ": the option's name, written exactly, then
// " value " and the value, which a button needs not. A spin's value is read
// like atoi and clamped to its range; a check's is "true" or "false".
static void SetOption(const char* text) {
    const char* value = std::strstr(text, " value ");
    const size_t length = value ? size_t(value - text) : std::strlen(text);
    char name[64] = {};
    if (length >= sizeof name) return;
    std::memcpy(name, text, length);
    const EngineOption* option = FindEngineOption(name);
    if (!option) return;
    if (option->type == OptionButton) {
        ClearHash();  // the one button
        return;
    }
    if (!value) return;
    value += std::strlen(" value ");
    int* setting = &(EngineOptions.*option->value);
    if (option->type == OptionCheck) {
        if (std::strcmp(value, "true") == 0) *setting = 1;
        if (std::strcmp(value, "false") == 0) *setting = 0;
    } else {
        *setting = int(ReadDecimal(value, option->min, option->max));
    }
    // What reads the option outside the option record.
    if (option->value == &EngineOptionSet::hash) ResizeHashTable(EngineOptions.hash);
    if (option->shapesKingDanger) BuildKingDangerTable();
    if (option->value == &EngineOptionSet::threads) SetSearchThreads(EngineOptions.threads);
    if (option->value == &EngineOptionSet::chess960) Chess960Mode = EngineOptions.chess960;
}

void ApplyOptionLine(const char* line) {
    // The helpers of a running search read what an option changes: they are
    // held while it changes.
    HoldHelpers();
    SetOption(line + std::strlen("setoption name "));
    ReleaseHelpers();
}

// ---------------------------------------------------------------------------
// position

static void SetUpPosition(Position* p, const char* line) {
    // The FEN and the moves are cut into words in place: a copy of our own.
    char copy[LineCapacity + 1];
    std::strcpy(copy, line);
    char* text = copy;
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
        // A move that takes a king or leaves the mover's own king attacked
        // would leave a position no search can answer: it is refused as a
        // move that names no move is.
        if (!move || MoveCaptured(move) == King) {
            ReportError("uci", 127, "erroneous move in 'position' command");
            continue;
        }
        MoveBackup* backup = BeginGameMove(p, move);
        if (!backup) {
            ReportError("uci", 110, "the game record holds %d plies: moves from %s on refused", MaxGamePlies,
                        word);
            return;
        }
        if (IsAttacked(p, p->kingSquare[p->sideToMove])) {
            UndoMove(p, backup);
            ReportError("uci", 127, "erroneous move in 'position' command");
            continue;
        }
        FinishGameMove(p);
    }
}

// ---------------------------------------------------------------------------
// ucinewgame

// Everything a game leaves behind goes: the table, the pawn tables, the
// killers, root scores and the game record, so that the next search is a
// freshly started engine's.
static void StartNewGame(Position* p) {
    NewGame(p);
    ClearHash();
    ResetPawnTables();
    MainRun.pollCounter = 0;
}

// ---------------------------------------------------------------------------

// No search runs here: a line that arrives during one is sorted by the
// search's poll, and those it parks come here once it has returned.
void HandleUciCommand(Position* position, const char* line) {
    if (std::strcmp(line, "isready") == 0) {
        AnswerReady();
        return;
    }
    if (std::strcmp(line, "stop") == 0) {
        StopSearchByCommand();
        return;
    }
    if (std::strcmp(line, "ponderhit") == 0) {
        PonderHit();
        return;
    }
    if (std::strcmp(line, "quit") == 0) {
        KeepRunning = 0;
        return;
    }
    if (StartsWith(line, "setoption name ")) {
        ApplyOptionLine(line);
        return;
    }
    if (StartsWith(line, "go ") || std::strcmp(line, "go") == 0) {
        HandleGo(position, line[2] ? line + 3 : "");
        std::fflush(stdout);
        return;
    }
    if (std::strcmp(line, "ucinewgame") == 0) StartNewGame(position);
    if (StartsWith(line, "position ")) SetUpPosition(position, line + std::strlen("position "));
}

// ---------------------------------------------------------------------------
// go

// The arguments of go are words between blanks. Those listed below are read
// wherever they stand; any other word is passed over. A word that needs a
// value takes the next word as its value, unless that is one of the listed
// words itself.
struct GoWord {
    const char* text;
    size_t length;  // 0: no word left
};

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

static GoWord NextWord(const char** at) {
    while (IsBlank(**at)) (*at)++;
    GoWord word = {*at, 0};
    while ((*at)[word.length] && !IsBlank((*at)[word.length])) word.length++;
    *at += word.length;
    return word;
}

static bool WordIs(GoWord word, const char* text) {
    return word.length == std::strlen(text) && std::strncmp(word.text, text, word.length) == 0;
}

static const char* const GoKeywords[] = {"searchmoves", "ponder", "wtime", "btime", "winc",     "binc",
                                         "movestogo",   "depth",  "nodes", "mate",  "movetime", "infinite"};

static bool IsGoKeyword(GoWord word) {
    for (const char* keyword : GoKeywords)
        if (WordIs(word, keyword)) return true;
    return false;
}

// The value after a keyword, read like atoi (0 when no digit follows).
static int64_t ReadGoValue(const char** at) {
    const char* before = *at;
    const GoWord word = NextWord(at);
    if (word.length == 0 || IsGoKeyword(word)) {
        *at = before;  // a missing value: the keyword after it still counts
        return 0;
    }
    return ReadDecimal(word.text, INT64_MIN, INT64_MAX);
}

// Fills the run's limits from the arguments. Increments and movestogo are
// read past: the time for a move is a fortieth of the clock whatever they say.
static void ReadGoLimits(const Position* p, const char* arguments) {
    SearchLimitSet& limits = MainRun.limits;
    limits = {};
    bool clockGiven[2] = {false, false};
    int64_t clock[2] = {0, 0};
    bool movetimeGiven = false;
    int64_t movetime = 0;
    bool ponder = false;
    const char* at = arguments;
    for (GoWord word; (word = NextWord(&at)).length > 0;) {
        if (WordIs(word, "infinite")) {
            limits.infinite = true;
        } else if (WordIs(word, "depth")) {
            limits.hasDepth = true;
            limits.depth = ReadGoValue(&at);
        } else if (WordIs(word, "nodes")) {
            limits.hasNodes = true;
            limits.nodes = ReadGoValue(&at);
        } else if (WordIs(word, "mate")) {
            limits.hasMate = true;
            limits.mate = ReadGoValue(&at);
        } else if (WordIs(word, "movetime")) {
            movetimeGiven = true;
            movetime = ReadGoValue(&at);
        } else if (WordIs(word, "wtime") || WordIs(word, "btime")) {
            const int side = WordIs(word, "wtime") ? White : Black;
            clockGiven[side] = true;
            clock[side] = ReadGoValue(&at);
        } else if (WordIs(word, "ponder")) {
            ponder = true;
        } else if (WordIs(word, "winc") || WordIs(word, "binc") || WordIs(word, "movestogo")) {
            ReadGoValue(&at);
        } else if (WordIs(word, "searchmoves")) {
            // The moves are matched with the root moves once they are listed.
            const char* before = at;
            for (GoWord move; (move = NextWord(&at)).length > 0 && !IsGoKeyword(move);) before = at;
            at = before;
        }
        // Unknown words: nothing.
    }
    if (movetimeGiven || clockGiven[White] || clockGiven[Black]) {
        // The engine's own clock; the other one when only that is given.
        const int side = clockGiven[p->sideToMove] ? p->sideToMove : !p->sideToMove;
        const int64_t share = clock[side] / MovesPerClock;
        limits.hasTime = true;
        if (!clockGiven[White] && !clockGiven[Black])
            limits.time = movetime;
        else
            limits.time = (movetimeGiven && movetime < share) ? movetime : share;
    }
    // A weakened engine searches its budget at most, pondering too.
    ApplyStrengthLimit(&limits);
    // A pondering search keeps its limits for the ponderhit.
    MainRun.pondering = ponder;
    if (ponder) {
        MainRun.ponderedLimits = limits;
        limits = {};
        ApplyStrengthLimit(&limits);
    }
}

// The moves "searchmoves" names that the side may play, each once, in the
// order named; returns their count.
static int ReadSearchMoves(Position* p, const char* arguments, Move* only) {
    const char* at = arguments;
    GoWord word;
    while ((word = NextWord(&at)).length > 0 && !WordIs(word, "searchmoves")) {
    }
    if (word.length == 0) return 0;
    Move legal[MaxMoves];
    const int legalCount = GenerateLegal(p, legal);
    int count = 0;
    for (GoWord move; (move = NextWord(&at)).length > 0 && !IsGoKeyword(move);) {
        for (int i = 0; i < legalCount; i++) {
            char text[8];
            MoveToUci(p, legal[i], text);
            if (!WordIs(move, text)) continue;
            bool twice = false;
            for (int k = 0; k < count; k++) twice = twice || only[k] == legal[i];
            if (!twice) only[count++] = legal[i];
        }
    }
    return count;
}

SearchResult HandleGo(Position* p, const char* arguments) {
    // The limits, in any order; with none at all the search runs until a
    // command ends it.
    ReadGoLimits(p, arguments);
    Move only[MaxMoves];
    const int onlyCount = ReadSearchMoves(p, arguments, only);
    const SearchReporter* reporter = InterfaceMode == ModeUci       ? &UciReporter
                                     : InterfaceMode == ModeConsole ? &TaviReporter
                                                                    : &QuietReporter;
    const SearchResult found = RunSearch(p, only, onlyCount, reporter);
    if (InterfaceMode == ModeUci) {
        char text[8] = "0000";
        if (found.move) MoveToUci(p, found.move, text);
        if (found.ponder) {
            char replyText[8];
            MoveToUci(p, found.ponder, replyText);
            PrintOut("bestmove %s ponder %s\n", text, replyText);
        } else {
            PrintOut("bestmove %s\n", text);
        }
    }
    // Nobody can send "stop" or "quit" any more: end as "quit" does.
    if (Inbox.inputEnded) {
        Inbox.inputEnded = false;
        KeepRunning = 0;
    }
    return found;
}
