// release_session.cpp - one session with a released engine, for
// scripts/test-release.sh: the engine named by ENGINE_BINARY (set when this is
// compiled), or given as "release_session FOLDER PROGRAM" (PROGRAM looked for
// on PATH when it names no folder) and started in FOLDER, is started through
// the end-to-end harness, which on Windows gives it pipes from CreatePipe, as
// a Windows GUI does (under Wine a Linux pipe is no Windows pipe). It must
// answer "uci" with "uciok", search to depth 5 and name its best move, and
// exit with 0 after "quit". Prints one line, what it saw or what was missing,
// and then everything the engine printed; the exit status is 0 when all was
// there.
#include <cstdio>
#include <string>

#include "engine_process.h"

namespace {
int Finish(EngineProcess* engine, const std::string& verdict, int status) {
    std::printf("%s\nthe engine printed:\n%s\n", verdict.c_str(), engine->received.c_str());
    StopEngine(engine);
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    EngineProcess engine;
    if (argc == 3) {
        engine.folder = argv[1];
        engine.program = argv[2];
    }
    if (!StartEngine(&engine)) {
        std::printf("could not start %s\n", engine.program.empty() ? ENGINE_BINARY : engine.program.c_str());
        return 1;
    }
    Send(&engine, "uci\n");
    if (ReadUntil(&engine, "uciok", 60000).empty()) return Finish(&engine, "no uciok", 1);
    Send(&engine, "position startpos moves e2e4\ngo depth 5\n");
    const std::string search = ReadUntil(&engine, "bestmove ", 60000);
    if (search.empty()) return Finish(&engine, "no bestmove", 1);
    if (search.find("info depth 5 ") == std::string::npos) return Finish(&engine, "no info depth 5", 1);
    const std::string move = ReadUntil(&engine, "\n", 10000);
    Send(&engine, "quit\n");
    const int code = WaitForExit(&engine, 30000);
    if (code != 0) return Finish(&engine, "no exit status 0 after quit", 1);
    std::string shown = move;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    return Finish(&engine, "uciok, depth 5, bestmove " + shown, 0);
}
