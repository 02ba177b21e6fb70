#include "test_support.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <filesystem>
#else
#include <unistd.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/bitboard.h"
#include "board/notation.h"
#include "board/perft.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "options.h"
#include "platform/output.h"
#include "protocol/uci.h"
#include "search/hash.h"
#include "search/search.h"
#include "types.h"

void InitTestTables() {
    static bool done = false;
    if (done) return;
    done = true;
    InitBoardTables();
    InitEvalTables();
    SeedRandom(20261221);
    InitHashKeys();
    ResizeHashTable(EngineOptions.hash);
    static constexpr SearchInputHooks hooks = {AnswerReady, ApplyOptionLine};
    SetSearchInputHooks(&hooks);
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

#ifdef _WIN32
namespace {
// A file in the system's temporary folder, removed when it is closed. (The
// runtime's tmpfile() puts its files into the root of the current drive.)
FILE* TemporaryFile() {
    static unsigned counter = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; attempt++) {
        const std::string name =
            "engine-test-" + std::to_string(_getpid()) + "-" + std::to_string(counter++) + ".tmp";
        if (std::filesystem::exists(folder / name)) continue;
        if (FILE* file = std::fopen((folder / name).string().c_str(), "w+bD")) return file;
    }
    return nullptr;
}

// One pair of files serves every capture, each capture reading what was
// written after its start: the evaluation tests capture reports by the ten
// thousand, and under Wine every file created or descriptor moved is a call
// to its server.
struct CaptureFile {
    FILE* file = TemporaryFile();
    long start = 0;

    void Begin() {
        std::fflush(file);
        std::fseek(file, 0, SEEK_END);
        start = std::ftell(file);
        if (start > (16L << 20)) {
            _chsize(_fileno(file), 0);
            std::rewind(file);
            start = 0;
        }
    }
    std::string Text() {
        std::fflush(file);
        std::fseek(file, start, SEEK_SET);
        std::string text;
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
        return text;
    }
};
}  // namespace
#endif

#ifdef __EMSCRIPTEN__
namespace {
EM_JS(int, PointStdoutAt, (int fd), {
    var stdoutStream = FS.getStream(1);
    var saved = stdoutStream.nfd;
    stdoutStream.nfd = FS.getStream(fd).nfd;
    return saved;
});

EM_JS(void, RestoreStdout, (int nodeFile), { FS.getStream(1).nfd = nodeFile; });
}  // namespace
#endif

std::string CaptureOutput(const std::function<void()>& body, std::string* printed) {
    FILE* const savedLog = EngineLog;
    std::fflush(stdout);
#ifdef _WIN32
    static CaptureFile log, out;
    EXPECT_TRUE(log.file && out.file) << "no temporary file";
    if (!log.file || !out.file) return "";
    log.Begin();
    out.Begin();
    EngineLog = log.file;
#ifdef _UCRT
    const int savedStdout = _dup(_fileno(stdout));
    _dup2(_fileno(out.file), _fileno(stdout));
#else
    // The runtime's stdout cannot be pointed elsewhere, but the descriptor
    // it writes through can (msvcrt's FILE is an open structure).
    const int savedStdout = stdout->_file;
    stdout->_file = _fileno(out.file);
#endif
    body();
    std::fflush(stdout);
#ifdef _UCRT
    _dup2(savedStdout, _fileno(stdout));
    _close(savedStdout);
#else
    stdout->_file = savedStdout;
#endif
    EngineLog = savedLog;
    std::string text = log.Text();
    if (printed) *printed = out.Text();
#elif defined(__EMSCRIPTEN__)
    // The C library's stdout cannot be pointed elsewhere here, and moving
    // descriptor 1 would close the process's own standard output (a
    // descriptor is the node file it stands for): the stream's node file is
    // swapped for the temporary file's instead. The log still goes to memory.
    char* logText = nullptr;
    size_t logSize = 0;
    FILE* log = open_memstream(&logText, &logSize);
    FILE* out = std::tmpfile();
    EXPECT_TRUE(out != nullptr) << "no temporary file";
    if (!out) return "";
    const int savedStdout = PointStdoutAt(fileno(out));
    EngineLog = log;
    body();
    std::fflush(stdout);
    RestoreStdout(savedStdout);
    EngineLog = savedLog;
    std::fclose(log);
    std::string text(logText, logSize);
    std::free(logText);
    if (printed) {
        printed->clear();
        std::rewind(out);
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, out)) > 0) printed->append(chunk, got);
    }
    std::fclose(out);
#else
    // Both streams go to memory: reports are printed by the thousand, and a
    // flush per line to a file would cost a system call each. (The C library
    // lets a program point stdout elsewhere.)
    char* logText = nullptr;
    char* outText = nullptr;
    size_t logSize = 0, outSize = 0;
    FILE* log = open_memstream(&logText, &logSize);
    FILE* out = open_memstream(&outText, &outSize);
    FILE* const savedOut = stdout;
    EngineLog = log;
    stdout = out;
    body();
    stdout = savedOut;
    EngineLog = savedLog;
    std::fclose(log);
    std::fclose(out);
    std::string text(logText, logSize);
    if (printed) printed->assign(outText, outSize);
    std::free(logText);
    std::free(outText);
#endif
    return text;
}

#ifdef __EMSCRIPTEN__
// The engine reads its standard input from the host's byte queue (see
// platform_wasm.cpp): a fresh one holds the text and the end of the input.
EM_JS(void, SetInputQueue, (const char* text, int length), {
    var size = 1 << 16;
    while (size < length) size *= 2;
    var queue = new SharedArrayBuffer(16 + size);
    var head = new Int32Array(queue, 0, 4);
    new Uint8Array(queue, 16).set(HEAPU8.subarray(text, text + length));
    head[0] = length;
    head[2] = 1;
    Module["inputQueue"] = queue;
});

EM_JS(void, ClearInputQueue, (), { delete Module["inputQueue"]; });

void WithInput(const std::string& text, const std::function<void()>& body) {
    SetInputQueue(text.data(), int(text.size()));
    ResetLineReader();
    body();
    ResetLineReader();
    ClearInputQueue();
}
#else
void WithInput(const std::string& text, const std::function<void()>& body) {
    int pipeEnds[2];
#ifdef _WIN32
    ASSERT_EQ(_pipe(pipeEnds, 1 << 16, _O_BINARY), 0);
#else
    ASSERT_EQ(pipe(pipeEnds), 0);
#endif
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
#endif

void PrintTo(const PerftCase& c, std::ostream* out) { *out << "depth " << c.depth << " " << c.fen; }

uint64_t CountPerft(const PerftCase& c) {
    static Position position;
    SetupFen(&position, c.fen);
    return Perft(&position, c.depth);
}
