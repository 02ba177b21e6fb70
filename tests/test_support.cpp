#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "eval.h"
#include "output.h"
#include "search.h"

void InitTestTables() {
    static bool done = false;
    if (done) return;
    done = true;
    InitBoardTables();
    SeedRandom(20261221);
    InitHashKeys();
    ResizeHashTable(EngineOptions.hash);
}

void SetupFen(Position* position, const std::string& fen) {
    InitTestTables();
    NewGame(position);
    std::vector<char> text(fen.begin(), fen.end());
    text.push_back('\0');
    ParseFen(position, text.data());
}

std::string CaptureOutput(const std::function<void()>& body) {
    FILE* saved = EngineLog;
    FILE* capture = std::tmpfile();
    EngineLog = capture;
    // The same text also goes to standard output; keep it out of the test log.
    std::fflush(stdout);
    const int savedStdout = dup(1);
    FILE* sink = std::fopen("/dev/null", "w");
    dup2(fileno(sink), 1);
    body();
    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(savedStdout);
    std::fclose(sink);
    std::fflush(capture);
    std::string text;
    std::rewind(capture);
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, capture)) > 0) text.append(chunk, got);
    std::fclose(capture);
    EngineLog = saved;
    return text;
}

int LegalMoves(Position* p, Move* legal) {
    Move moves[MaxMoves];
    int count = GenerateAP(p, moves, 0);
    count = GenerateN(p, moves, count);
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (MoveCaptured(moves[i]) == King) continue;
        MoveBackup backup;
        DoMove(p, moves[i], &backup);
        if (!IsAttacked(p, p->kingSquare[p->sideToMove])) legal[n++] = moves[i];
        UndoMove(p, &backup);
    }
    return n;
}
