// output.cpp - PrintOut, ReportError, ReadLine and the log main.out.
#include <cstdarg>
#include <cstring>

#include "platform/output.h"
#include "platform/platform.h"
#include "types.h"

int InterfaceMode = ModeConsole;
FILE* EngineLog = nullptr;

int OpenEngineLog(const char* path) {
    EngineLog = std::fopen(path, "w");
    return EngineLog != nullptr;
}

void CloseEngineLog() {
    if (!EngineLog) return;
    std::fputs("--- normal process shutdown ---", EngineLog);
    std::fclose(EngineLog);
    EngineLog = nullptr;
}

static void WriteBoth(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
    if (EngineLog) {
        std::vfprintf(EngineLog, format, copy);
        std::fflush(EngineLog);
    }
    va_end(copy);
}

void PrintOut(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteBoth(format, args);
    va_end(args);
}

void LogOnly(const char* format, ...) {
    if (!EngineLog) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(EngineLog, format, args);
    std::fflush(EngineLog);
    va_end(args);
}

void ReportError(const char* unit, int line, const char* format, ...) {
    // A tool's standard output is its result alone.
    if (InterfaceMode == ModeQuiet) {
        std::fprintf(stderr, "Error in %s(%d): ", unit, line);
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        const size_t length = std::strlen(format);
        if (length == 0 || format[length - 1] != '\n') std::fputc('\n', stderr);
        return;
    }
    PrintOut(InterfaceMode == ModeUci ? "info string error in %s(%d): " : "Error in %s(%d): ", unit, line);
    va_list args;
    va_start(args, format);
    WriteBoth(format, args);
    va_end(args);
    // A GUI reads line by line: a report must not run on into "readyok" or
    // "bestmove". The console keeps the run-on texts as they are.
    const size_t length = std::strlen(format);
    if (InterfaceMode == ModeUci && (length == 0 || format[length - 1] != '\n')) PrintOut("\n");
}

// ---------------------------------------------------------------------------
// The line reader keeps whatever one read returns beyond the first line feed,
// so that commands written together are each handled once and in order.

namespace {
constexpr int ReadChunk = 4096;
char Pending[LineCapacity + ReadChunk + 1];
int PendingLength = 0;
bool InputEnded = false;
bool Discarding = false;  // inside a line that was too long
}  // namespace

void ResetLineReader() {
    PendingLength = 0;
    InputEnded = false;
    Discarding = false;
}

int BufferedLineAvailable() {
    return InputEnded || std::memchr(Pending, '\n', size_t(PendingLength)) != nullptr;
}

// Moves the first pendingLength bytes' line out; returns its length.
static int TakeLine(char* buffer, int length, int consumed) {
    if (length > 0 && Pending[length - 1] == '\r') length--;
    std::memcpy(buffer, Pending, size_t(length));
    buffer[length] = '\0';
    // Any carriage return left inside the line reads as a blank.
    if (char* cr = std::strchr(buffer, '\r')) *cr = ' ';
    std::memmove(Pending, Pending + consumed, size_t(PendingLength - consumed));
    PendingLength -= consumed;
    return length;
}

static void ReportLongLine() {
    ReportError("main", 0, "input line longer than %d bytes ignored!\n", LineCapacity);
}

int ReadLine(char* buffer) {
    for (;;) {
        char* newline = static_cast<char*>(std::memchr(Pending, '\n', size_t(PendingLength)));
        if (newline) {
            const int length = int(newline - Pending);
            if (length <= LineCapacity && !Discarding) return TakeLine(buffer, length, length + 1);
            // The end of an over-long line: drop it with its line feed.
            if (!Discarding) ReportLongLine();
            std::memmove(Pending, newline + 1, size_t(PendingLength - length - 1));
            PendingLength -= length + 1;
            Discarding = false;
            continue;
        }
        if (PendingLength > LineCapacity) {
            // No line feed within the capacity: the whole line is dropped,
            // never handed on in parts as separate commands.
            if (!Discarding) ReportLongLine();
            Discarding = true;
            PendingLength = 0;
        }
        if (InputEnded) {
            if (PendingLength > 0 && !Discarding) return TakeLine(buffer, PendingLength, PendingLength);
            buffer[0] = '\0';
            return -1;
        }
        const int got = PlatformRead(Pending + PendingLength, ReadChunk);
        if (got <= 0) {
            InputEnded = true;
            continue;
        }
        PendingLength += got;
    }
}

// ---------------------------------------------------------------------------
// Piece glyphs

const char* PieceGlyph(int kind) {
#ifdef _WIN32
    // The console shows these bytes in its OEM code page.
    static const char glyphs[8][2] = {{' ', 0},    {'\xF8', 0}, {'X', 0},    {'\x1E', 0},
                                      {'\xD2', 0}, {'\x04', 0}, {'\x01', 0}, {0, 0}};
#else
    // The same pictures in UTF-8, for terminals and the log alike.
    static const char* const glyphs[8] = {
        " ", "\xC2\xB0", "X", "\xE2\x96\xB2", "\xE2\x95\xA5", "\xE2\x99\xA6", "\xE2\x98\xBA", ""};
#endif
    return glyphs[kind & 7];
}
