// output.h - everything the engine says and hears: PrintOut, ReportError,
// ReadLine, the log main.out, and the dialect the engine speaks.
#pragma once

#include <cstdio>

// ModeQuiet is never entered by the command loop: tools that run searches set
// it so that the search neither prints its reports nor polls standard input.
enum InterfaceModes : int { ModeConsole = 0, ModeUci = 1, ModeQuiet = 2 };

extern int InterfaceMode;  // 0 console (TAVI), 1 UCI
extern FILE* EngineLog;    // main.out, or null when it could not be opened

// Opens main.out (truncating it); returns 0 when it cannot be opened.
int OpenEngineLog(const char* path);
// Writes the shutdown line and closes the log.
void CloseEngineLog();

// printf-style: standard output, flush, the log, flush. Adds nothing.
void PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "info string error in unit(line): " in UCI mode, "Error in unit(line): "
// otherwise, then the message exactly as PrintOut writes it; in ModeQuiet
// on standard error, ending with a line feed.
void ReportError(const char* unit, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Writes text to the log only (input lines and their marks).
void LogOnly(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads one command line (without its line feed, a carriage return right
// before it dropped) into buffer, which holds LineCapacity + 1 bytes. Bytes
// read beyond the line stay buffered for the next call. A line longer than
// LineCapacity is dropped whole with an error report. Returns the length of
// the line, or -1 at the end of input or on a read error.
int ReadLine(char* buffer);
// Nonzero when a complete line, or the end of input, is already buffered.
int BufferedLineAvailable();
// Forget buffered input (tests).
void ResetLineReader();

// The text of a piece kind's board glyph: the console code page's byte on
// Windows, its UTF-8 picture elsewhere. The board, the move notation and the
// generator's fault dump all show pieces this way.
const char* PieceGlyph(int kind);
