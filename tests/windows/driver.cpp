// driver.cpp - end-to-end test of a Windows engine build: starts the engine as
// a chess GUI does, with pipes from CreatePipe and CreateProcess, writes
// commands, reads the answers with time-outs and checks them. Under Wine a
// pipe made by a Linux process is no Windows pipe, so this runs as a Windows
// program beside the engine.
//
// Usage: windows_driver ENGINE.exe SCENARIO...   (scenarios: uci go console)
// Prints a transcript ("> " sent, "< " received) and a closing count line;
// the exit code is 0 only when every scenario passed.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Generous limits that only catch a hang, never judge speed.
constexpr DWORD StartTimeout = 20000;
constexpr DWORD AnswerTimeout = 20000;
constexpr DWORD SearchTimeout = 120000;
constexpr DWORD ExitTimeout = 20000;

struct Engine {
    HANDLE process = nullptr;
    HANDLE input = nullptr;   // our end of the engine's standard input
    HANDLE output = nullptr;  // our end of its standard output
    std::string text;         // all output so far, carriage returns dropped
    size_t matched = 0;       // text before this was consumed by a wait
    size_t printed = 0;       // text before this is in the transcript
    bool closed = false;      // the engine's end of the output pipe is gone
};

std::string EngineFile;
const char* Scenario = "";

// Bytes outside printable ASCII (the board glyphs) are shown as \xNN.
std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

void PrintLines(const char* mark, const std::string& chunk) {
    size_t start = 0;
    while (start < chunk.size()) {
        size_t end = chunk.find('\n', start);
        if (end == std::string::npos) end = chunk.size();
        std::printf("%s%s\n", mark, Printable(chunk.substr(start, end - start)).c_str());
        start = end + 1;
    }
    std::fflush(stdout);
}

// Puts the received text up to the end of the last whole line before upTo
// into the transcript; with all set, everything received so far.
void Transcribe(Engine* e, size_t upTo, bool all = false) {
    size_t end = upTo;
    if (!all) {
        const size_t lineEnd = e->text.rfind('\n', upTo == 0 ? 0 : upTo - 1);
        if (lineEnd == std::string::npos || lineEnd < e->printed) return;
        end = lineEnd + 1;
    }
    if (end > e->printed) PrintLines("< ", e->text.substr(e->printed, end - e->printed));
    e->printed = end;
}

bool Fail(const std::string& why) {
    std::printf("FAIL %s: %s\n", Scenario, why.c_str());
    std::fflush(stdout);
    return false;
}

// Takes what the engine has written so far, without blocking.
void Pump(Engine* e) {
    DWORD available = 0;
    if (!PeekNamedPipe(e->output, nullptr, 0, nullptr, &available, nullptr)) {
        e->closed = true;
        return;
    }
    while (available > 0) {
        char chunk[4096];
        DWORD got = 0;
        const DWORD want = available < sizeof chunk ? available : DWORD(sizeof chunk);
        if (!ReadFile(e->output, chunk, want, &got, nullptr) || got == 0) {
            e->closed = true;
            return;
        }
        for (DWORD i = 0; i < got; i++)
            if (chunk[i] != '\r') e->text += chunk[i];
        available -= got;
    }
}

bool StartEngine(Engine* e, const char* folder) {
    CreateDirectoryA(folder, nullptr);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr;
    if (!CreatePipe(&childInput, &e->input, &inherit, 0)) return Fail("CreatePipe for input failed");
    if (!CreatePipe(&e->output, &childOutput, &inherit, 0)) return Fail("CreatePipe for output failed");
    // Our ends stay ours: were they inherited, the pipes would never break.
    SetHandleInformation(e->input, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(e->output, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    PROCESS_INFORMATION info = {};
    std::string command = "\"" + EngineFile + "\"";
    const BOOL started = CreateProcessA(EngineFile.c_str(), &command[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, folder, &startup, &info);
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (!started) return Fail("CreateProcess failed for " + EngineFile);
    CloseHandle(info.hThread);
    e->process = info.hProcess;
    std::printf("--- %s: started %s in %s\n", Scenario, EngineFile.c_str(), folder);
    return true;
}

void CloseEngine(Engine* e) {
    if (e->process && WaitForSingleObject(e->process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(e->process, 99);
        WaitForSingleObject(e->process, ExitTimeout);
    }
    if (e->input) CloseHandle(e->input);
    if (e->output) CloseHandle(e->output);
    if (e->process) CloseHandle(e->process);
    *e = Engine();
}

bool Send(Engine* e, const std::string& bytes) {
    // What was read shows before the command, a prompt as a line of its own.
    const bool prompt = e->matched >= 2 && e->text.compare(e->matched - 2, 2, "> ") == 0;
    Transcribe(e, e->matched, prompt);
    std::string shown = bytes;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    PrintLines("> ", shown);
    DWORD written = 0;
    if (!WriteFile(e->input, bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size())
        return Fail("writing to the engine failed");
    return true;
}

// Waits until the output holds needle past what was matched before; the text
// up to and including it is consumed and returned in chunk.
bool WaitFor(Engine* e, const std::string& needle, DWORD timeout, std::string* chunk = nullptr) {
    const ULONGLONG deadline = GetTickCount64() + timeout;
    for (;;) {
        const size_t at = e->text.find(needle, e->matched);
        if (at != std::string::npos) {
            const size_t end = at + needle.size();
            const std::string taken = e->text.substr(e->matched, end - e->matched);
            e->matched = end;
            Transcribe(e, end);
            if (chunk) *chunk = taken;
            return true;
        }
        if (e->closed || GetTickCount64() > deadline) {
            e->matched = e->text.size();
            Transcribe(e, e->matched, true);
            return Fail("no \"" + Printable(needle) + "\" within " + std::to_string(timeout) + " ms" +
                        (e->closed ? " (the engine closed its output)" : ""));
        }
        const size_t before = e->text.size();
        Pump(e);
        if (e->text.size() == before) Sleep(5);
    }
}

// Reads the rest of the line after a wait matched its beginning.
bool RestOfLine(Engine* e, std::string* rest) {
    std::string chunk;
    if (!WaitFor(e, "\n", AnswerTimeout, &chunk)) return false;
    *rest = chunk.substr(0, chunk.size() - 1);
    return true;
}

bool WaitForExit(Engine* e, DWORD expectedCode) {
    if (WaitForSingleObject(e->process, ExitTimeout) != WAIT_OBJECT_0) return Fail("the engine did not exit");
    DWORD code = 0;
    GetExitCodeProcess(e->process, &code);
    Pump(e);
    e->matched = e->text.size();
    Transcribe(e, e->matched, true);
    std::printf("--- %s: exit code %lu\n", Scenario, (unsigned long)code);
    if (code != expectedCode) return Fail("exit code " + std::to_string(code));
    return true;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The engine's log in its working folder, carriage returns dropped.
std::string ReadLog(const char* folder) {
    std::string path = std::string(folder) + "\\main.out", text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return text;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        if (c != '\r') text += char(c);
    std::fclose(file);
    return text;
}

bool CheckLog(const char* folder, const char* const* parts, int count) {
    const std::string log = ReadLog(folder);
    if (log.empty()) return Fail("main.out is missing or empty");
    for (int i = 0; i < count; i++)
        if (!Contains(log, parts[i])) return Fail("main.out lacks \"" + Printable(parts[i]) + "\"");
    if (!EndsWith(log, "--- normal process shutdown ---")) return Fail("main.out does not end with the shutdown line");
    std::printf("--- %s: main.out holds the expected lines and the shutdown line\n", Scenario);
    return true;
}

bool IsOneOf(const std::string& move, const char* const* moves, int count) {
    for (int i = 0; i < count; i++)
        if (move == moves[i]) return true;
    return false;
}

const char* const WhiteFirstMoves[] = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                       "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                       "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
const char* const BlackFirstMoves[] = {"a7a6", "a7a5", "b7b6", "b7b5", "c7c6", "c7c5", "d7d6",
                                       "d7d5", "e7e6", "e7e5", "f7f6", "f7f5", "g7g6", "g7g5",
                                       "h7h6", "h7h5", "b8a6", "b8c6", "g8f6", "g8h6"};

// A first move of black in the console's notation: glyph, from, "-", to.
bool IsBlackReply(const std::string& text) {
    if (text.size() != 6 || (text[0] != '\xF8' && text[0] != 'X') || text[3] != '-') return false;
    const std::string uci = text.substr(1, 2) + text.substr(4, 2);
    return IsOneOf(uci, BlackFirstMoves, 20);
}

// Waits for "bestmove" and checks that it names one of the legal moves.
bool ExpectBestMove(Engine* e, DWORD timeout, const char* const* legal, int count, std::string* before = nullptr) {
    std::string chunk, move;
    if (!WaitFor(e, "bestmove ", timeout, &chunk) || !RestOfLine(e, &move)) return false;
    if (before) *before = chunk;
    const std::string word = move.substr(0, move.find(' '));
    if (!IsOneOf(word, legal, count)) return Fail("bestmove " + word + " is not a legal move here");
    return true;
}

// Start-up as every GUI sees it, then the identity and the readiness test.
bool Handshake(Engine* e) {
    std::string chunk;
    if (!WaitFor(e, "1. (white)> ", StartTimeout, &chunk)) return false;
    if (chunk.rfind("Marolith Chess Engine(QV)\nTAVI Interface initialized.\n\n", 0) != 0)
        return Fail("the output does not begin with the banner");
    if (!Send(e, "uci\n") || !WaitFor(e, "uciok\n", AnswerTimeout, &chunk)) return false;
    const char* const identity[] = {"id name Marolith QV\n", "id author ",
                                    "option name Hash type spin default 32 min 8 max 512\n",
                                    "option name Clear Hash type button\n"};
    for (const char* line : identity)
        if (!Contains(chunk, line)) return Fail("the uci answer lacks \"" + Printable(line) + "\"");
    return Send(e, "isready\n") && WaitFor(e, "readyok\n", AnswerTimeout);
}

bool ScenarioUci() {
    Engine e;
    bool ok = StartEngine(&e, "uci") && Handshake(&e);
    // A GUI's carriage-return/line-feed pair, and two commands in one write.
    ok = ok && Send(&e, "isready\r\n") && WaitFor(&e, "readyok\n", AnswerTimeout);
    ok = ok && Send(&e, "isready\nisready\n") && WaitFor(&e, "readyok\n", AnswerTimeout) &&
         WaitFor(&e, "readyok\n", AnswerTimeout);
    ok = ok && Send(&e, "quit\n") && WaitForExit(&e, 0);
    const char* const logged[] = {">>uci\n", "uciok\n>>isready\nreadyok\n", ">>quit\n"};
    ok = ok && CheckLog("uci", logged, 3);
    CloseEngine(&e);
    return ok;
}

bool ScenarioGo() {
    Engine e;
    std::string chunk;
    bool ok = StartEngine(&e, "go") && Handshake(&e);

    ok = ok && Send(&e, "position startpos\ngo depth 4\n") &&
         ExpectBestMove(&e, SearchTimeout, WhiteFirstMoves, 20, &chunk);
    if (ok && (!Contains(chunk, "info depth 4 ") || Contains(chunk, "info depth 5 ")))
        ok = Fail("go depth 4 did not end with its depth-4 iteration");

    // Answered during the search, which goes on until told to stop.
    ok = ok && Send(&e, "go infinite\n") && WaitFor(&e, "info depth 2 ", SearchTimeout) &&
         Send(&e, "isready\n") && WaitFor(&e, "readyok\n", AnswerTimeout, &chunk);
    if (ok && Contains(chunk, "bestmove")) ok = Fail("the infinite search ended before stop");
    if (ok) {
        Sleep(200);
        Pump(&e);
        if (Contains(e.text.substr(e.matched), "bestmove")) ok = Fail("the infinite search ended before stop");
    }
    ok = ok && Send(&e, "stop\n") && ExpectBestMove(&e, AnswerTimeout, WhiteFirstMoves, 20);

    const ULONGLONG start = GetTickCount64();
    ok = ok && Send(&e, "position startpos moves e2e4\ngo movetime 300\n") &&
         ExpectBestMove(&e, SearchTimeout, BlackFirstMoves, 20);
    if (ok) std::printf("--- go: movetime 300 answered after %llu ms\n", GetTickCount64() - start);

    // quit during a search ends the search with its answer, then the engine.
    ok = ok && Send(&e, "position startpos\ngo infinite\n") && WaitFor(&e, "info depth 2 ", SearchTimeout) &&
         Send(&e, "quit\n") && ExpectBestMove(&e, AnswerTimeout, WhiteFirstMoves, 20) && WaitForExit(&e, 0);
    const char* const logged[] = {">>go depth 4\n", ">>isready(interrupted)\n", ">>stop(interrupted)\n",
                                  ">>quit(interrupted)\n"};
    ok = ok && CheckLog("go", logged, 4);
    CloseEngine(&e);
    return ok;
}

bool ScenarioConsole() {
    Engine e;
    std::string chunk;
    bool ok = StartEngine(&e, "console") && WaitFor(&e, "1. (white)> ", StartTimeout, &chunk);
    // The pieces are single bytes of the console's code page.
    const char* const rows[] = {
        "Marolith Chess Engine(QV)\nTAVI Interface initialized.\n\n",
        "\n+---+---+---+---+---+---+---+---+\n|(\xD2)|(X)|(\x1E)|(\x04)|(\x01)|(\x1E)|(X)|(\xD2)| 8\n",
        "|(\xF8)|(\xF8)|(\xF8)|(\xF8)|(\xF8)|(\xF8)|(\xF8)|(\xF8)| 7\n",
        "|   |   |   |   |   |   |   |   | 4\n",
        "| \xF8 | \xF8 | \xF8 | \xF8 | \xF8 | \xF8 | \xF8 | \xF8 | 2\n",
        "| \xD2 | X | \x1E | \x04 | \x01 | \x1E | X | \xD2 | 1\n"
        "+---+---+---+---+---+---+---+---+\n  a   b   c   d   e   f   g   h  \n"};
    for (const char* row : rows)
        if (ok && !Contains(chunk, row)) ok = Fail("the start screen lacks \"" + Printable(row) + "\"");
    if (ok && chunk.rfind(rows[0], 0) != 0) ok = Fail("the output does not begin with the banner");

    // The engine's answer to 1. e4 is a pawn or knight move, its piece shown
    // by its glyph byte: "\xF8e7-e5", "Xg8-f6".
    std::string answer;
    ok = ok && Send(&e, "e4\n") && WaitFor(&e, "|--> My move: ", SearchTimeout) && RestOfLine(&e, &answer);
    if (ok && !IsBlackReply(answer)) ok = Fail("no reply to 1. e4: " + Printable(answer));
    ok = ok && WaitFor(&e, "2. (white)> ", AnswerTimeout);
    ok = ok && Send(&e, ".q\n") && WaitForExit(&e, 0);
    const char* const logged[] = {">>e4\n", "|--> My move: ", ">>.q\n"};
    ok = ok && CheckLog("console", logged, 3);
    CloseEngine(&e);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: windows_driver ENGINE.exe SCENARIO...  (uci go console)\n");
        return 2;
    }
    char full[MAX_PATH];
    if (GetFullPathNameA(argv[1], MAX_PATH, full, nullptr) == 0) return 2;
    EngineFile = full;
    int passed = 0, failed = 0;
    for (int i = 2; i < argc; i++) {
        Scenario = argv[i];
        bool ok;
        if (std::strcmp(Scenario, "uci") == 0)
            ok = ScenarioUci();
        else if (std::strcmp(Scenario, "go") == 0)
            ok = ScenarioGo();
        else if (std::strcmp(Scenario, "console") == 0)
            ok = ScenarioConsole();
        else
            ok = Fail("no such scenario");
        if (ok) std::printf("PASS %s\n", Scenario);
        (ok ? passed : failed)++;
    }
    std::printf("windows_driver: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
