// fuzz_commands.cpp - libFuzzer target for the command handler and the
// parsers behind it. Each input is a session: its lines go through standard
// input and the line reader into BeginCommandPass and HandleCommandLine, as
// the command loop feeds them, and after every line the position must still
// agree with a rebuild from its board, and the side not to move must not be
// in check.
//
// The lines are written into a pipe whose writing end is closed before the
// session starts, so a search's input poll reads the following lines (the
// commands that arrive during a search) and then the end of the input:
// nothing ever waits. Searches are kept tiny: every go line is rewritten to
// a small depth or node limit, console depths are held to 1 or 2, analyses
// are left out, and Hash values are held to 8 or 9 MB (a resize copies and
// faults in the whole table; it is the cost of the resize that counts here).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/rules.h"
#include "eval/eval.h"
#include "options.h"
#include "platform/output.h"
#include "protocol/command.h"
#include "protocol/console.h"
#include "search/hash.h"
#include "search/search.h"
#include "types.h"

namespace {

constexpr int MaxSessionLines = 64;
// Stays below the pipe's capacity, so writing the session never blocks.
constexpr size_t MaxSessionBytes = 60000;
constexpr int SmallHashMegabytes = 8;

Position* Engine = nullptr;
EngineOptionSet StartOptions;
int64_t StartHashEntries = 0;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool SameWord(const std::string& word, const char* name) {
    if (word.size() != std::strlen(name)) return false;
    for (size_t i = 0; i < word.size(); i++)
        if ((word[i] | 0x20) != name[i]) return false;
    return true;
}

struct Span {
    size_t start, length;
};

// The blank-separated words of a line, by position, so that one word can
// be replaced while the blanks around it stay as the input had them.
std::vector<Span> SplitWords(const std::string& line) {
    std::vector<Span> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) at++;
        if (at >= line.size()) break;
        const size_t start = at;
        while (at < line.size() && !IsBlank(line[at])) at++;
        words.push_back({start, at - start});
    }
    return words;
}

uint32_t LineHash(const std::string& line) {
    uint32_t h = 2166136261u;
    for (unsigned char c : line) h = (h ^ c) * 16777619u;
    return h;
}

// A go line keeps its other words (searchmoves and its moves, ponder, noise)
// behind one small limit; the limits and modes that could make a search long
// or depend on the clock are dropped with their arguments.
std::string TinyGo(const std::string& line, const std::vector<Span>& words) {
    const int count = int(words.size());
    static const char* const dropped[] = {"depth", "nodes", "movetime",  "wtime", "btime",
                                          "winc",  "binc",  "movestogo", "mate"};
    const uint32_t h = LineHash(line);
    std::string out = line.substr(0, words[0].start + words[0].length);
    switch (h % 16) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: out += " depth 1"; break;
        case 6:
        case 7:
        case 8:
        case 9: out += " depth 2"; break;
        // Past the first poll, so that the lines behind it arrive during the search.
        case 10: out += " nodes 12000"; break;
        default: out += " nodes " + std::to_string(1 + (h >> 4) % 1000); break;
    }
    for (int i = 1; i < count; i++) {
        const std::string word = line.substr(words[i].start, words[i].length);
        if (SameWord(word, "infinite")) continue;
        bool limit = false;
        for (const char* name : dropped) limit |= SameWord(word, name);
        if (limit) {
            i++;  // its argument
            continue;
        }
        out += ' ';
        out += word;
    }
    return out;
}

// Returns false when the line is left out of the session.
bool Tame(std::string* line) {
    const std::vector<Span> words = SplitWords(*line);
    const int count = int(words.size());
    if (count == 0) return true;
    const std::string first = line->substr(words[0].start, words[0].length);
    if (SameWord(first, "go")) {
        *line = TinyGo(*line, words);
        return true;
    }
    // Console dot commands: an analysis runs until input arrives; depths 1-2.
    if (first[0] == '.' && first.size() >= 2) {
        if ((first[1] | 0x20) == 'h') return false;
        const size_t digit = words[0].start + 2;
        if (first[1] == 'l' && first.size() >= 3 && (*line)[digit] >= '1' && (*line)[digit] <= '9')
            (*line)[digit] = char('1' + ((*line)[digit] - '1') % 2);
        return true;
    }
    // Every "Hash value N" among the words, whatever the blanks between them;
    // from the last one back, so that the spans before a replacement hold.
    for (int i = count - 3; i >= 0; i--) {
        if (!SameWord(line->substr(words[i].start, words[i].length), "hash")) continue;
        if (!SameWord(line->substr(words[i + 1].start, words[i + 1].length), "value")) continue;
        const std::string value = line->substr(words[i + 2].start, words[i + 2].length);
        line->replace(words[i + 2].start, words[i + 2].length,
                      std::to_string(SmallHashMegabytes + LineHash(value) % 2));
    }
    return true;
}

// The session text: the input's first lines, each as the line reader will
// hand it over (cut at a zero byte, carriage returns as blanks), then tamed.
std::string SessionText(const uint8_t* data, size_t size) {
    std::string text;
    int lines = 0;
    size_t at = 0;
    while (at < size && lines < MaxSessionLines) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, '\n', size - at));
        const size_t length = end ? size_t(end - (data + at)) : size - at;
        std::string line(reinterpret_cast<const char*>(data + at), length);
        at += length + 1;
        if (const size_t zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
        for (char& c : line)
            if (c == '\r') c = ' ';
        lines++;
        if (!Tame(&line)) continue;
        if (text.size() + line.size() + 1 > MaxSessionBytes) break;
        text += line;
        text += '\n';
    }
    return text;
}

// Standard input becomes a pipe holding the text and then its end.
bool ProvideInput(const std::string& text) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t got = write(ends[1], text.data() + written, text.size() - written);
        if (got <= 0) break;
        written += size_t(got);
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    ResetLineReader();
    return written == text.size();
}

// Every session starts from a fresh engine, so that a finding reproduces
// from its input alone.
void ResetEngine() {
    InterfaceMode = ModeConsole;
    KeepRunning = 1;
    Inbox = {};
    Searching = 0;
    MainRun.pollCounter = 0;
    ConsoleDepth = 1;
    EngineOptions = StartOptions;
    BuildKingDangerTable();
    if (HashEntryTotal() != StartHashEntries) ResizeHashTable(SmallHashMegabytes);
    ClearHash();
    NewGame(Engine);
}

// Between commands the side that moved last is never in check: no game
// reaches such a position, and the side to move could take the king.
bool OpponentInCheck(Position* p) {
    FlipSide(p);
    const int attacked = IsAttacked(p, p->kingSquare[p->sideToMove]);
    FlipSide(p);
    return attacked != 0;
}

[[noreturn]] void Finding(const char* line, const char* why) {
    std::fprintf(stderr, "\n==== inconsistent position after the line \"%s\": %s\n", line, why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // What the engine prints is of no interest here; libFuzzer reports on
    // standard error, which stays.
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) return 1;
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
    // Fixed keys: a finding must reproduce in a later run.
    SeedRandom(20261221);
    Engine = static_cast<Position*>(std::malloc(sizeof(Position)));
    if (!Engine) return 1;
    EngineOptions.hash = SmallHashMegabytes;
    InitTables(Engine);
    StartOptions = EngineOptions;
    StartHashEntries = HashEntryTotal();
    EngineLog = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetEngine();
    if (!ProvideInput(SessionText(data, size))) return 0;
    static char line[LineCapacity + 1];
    char why[256];
    for (int handled = 0; handled < MaxSessionLines; handled++) {
        BeginCommandPass(Engine);
        if (ReadLine(line) < 0) break;
        HandleCommandLine(Engine, line);
        if (!GameStateIsConsistent(Engine, why, sizeof why)) Finding(line, why);
        if (OpponentInCheck(Engine)) Finding(line, "the side not to move is in check");
        // "quit" and ".q" end a session of the engine, not of the fuzzer.
        KeepRunning = 1;
    }
    return 0;
}
