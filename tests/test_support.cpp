#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "bitboard.h"
#include "eval.h"
#include "hash.h"
#include "notation.h"
#include "options.h"
#include "output.h"
#include "perft.h"
#include "rules.h"
#include "types.h"

void InitTestTables() {
    static bool done = false;
    if (done) return;
    done = true;
    InitBoardTables();
    InitEvalTables();
    BuildKingDangerTable();
    SeedRandom(20261221);
    InitHashKeys();
    ResizeHashTable(EngineOptions.hash);
}

void SetupFen(Position* position, const std::string& fen) {
    InitTestTables();
    NewGame(position);
    // An empty board tells a refused FEN from an accepted one.
    std::memset(position->board, 0, sizeof position->board);
    RebuildPosition(position);
    std::vector<char> text(fen.begin(), fen.end());
    text.push_back('\0');
    ParseFen(position, text.data());
    if (position->allPieces != 0) return;
    // Some fixtures leave a king en prise, which no game reaches and the
    // parser refuses; the tests of the generators and the evaluation still
    // need them. The side to move is read the other way round, which the
    // parser accepts, and then set as the fixture has it.
    const size_t side = fen.find_first_of("wb", fen.find(' '));
    if (side == std::string::npos) return;
    std::string swapped = fen;
    swapped[side] = fen[side] == 'w' ? 'b' : 'w';
    std::vector<char> other(swapped.begin(), swapped.end());
    other.push_back('\0');
    ParseFen(position, other.data());
    if (position->allPieces == 0) return;
    FlipSide(position);
    StartGameRecord(position);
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

void WithInput(const std::string& text, const std::function<void()>& body) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], text.data(), text.size()), ssize_t(text.size()));
    close(pipeEnds[1]);
    const int savedStdin = dup(0);
    dup2(pipeEnds[0], 0);
    close(pipeEnds[0]);
    ResetLineReader();
    body();
    ResetLineReader();
    dup2(savedStdin, 0);
    close(savedStdin);
}

void PrintTo(const PerftCase& c, std::ostream* out) { *out << "depth " << c.depth << " " << c.fen; }

uint64_t CountPerft(const PerftCase& c) {
    static Position position;
    SetupFen(&position, c.fen);
    return Perft(&position, c.depth);
}
