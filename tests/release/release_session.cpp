// release_session.cpp - one session with a released engine, for
// scripts/test-release.sh: the engine named by ENGINE_BINARY (set when this is
// compiled) is started through the end-to-end harness, which on Windows gives
// it pipes from CreatePipe, as a Windows GUI does (under Wine a Linux pipe is
// no Windows pipe). It must answer "uci" with "uciok", search to depth 5 and
// name its best move, and exit with 0 after "quit". Prints one line: what it
// saw, or what was missing; the exit status is 0 when all was there.
#include <cstdio>
#include <string>

#include "engine_process.h"

namespace {
int Fail(EngineProcess* engine, const char* what) {
    std::printf("%s; the engine printed:\n%s\n", what, engine->received.c_str());
    StopEngine(engine);
    return 1;
}
}  // namespace

int main() {
    EngineProcess engine;
    if (!StartEngine(&engine)) {
        std::printf("could not start %s\n", ENGINE_BINARY);
        return 1;
    }
    Send(&engine, "uci\n");
    if (ReadUntil(&engine, "uciok", 60000).empty()) return Fail(&engine, "no uciok");
    Send(&engine, "position startpos moves e2e4\ngo depth 5\n");
    const std::string search = ReadUntil(&engine, "bestmove ", 60000);
    if (search.empty()) return Fail(&engine, "no bestmove");
    if (search.find("info depth 5 ") == std::string::npos) return Fail(&engine, "no info depth 5");
    const std::string move = ReadUntil(&engine, "\n", 10000);
    Send(&engine, "quit\n");
    const int code = WaitForExit(&engine, 30000);
    if (code != 0) return Fail(&engine, "no exit status 0 after quit");
    std::string shown = move;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    std::printf("uciok, depth 5, bestmove %s\n", shown.c_str());
    StopEngine(&engine);
    return 0;
}
