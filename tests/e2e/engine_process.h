// engine_process.h - drives the built engine as a GUI or a terminal does:
// starts it in a fresh working folder with its standard input and output on
// pipes (or, on POSIX, on a pseudo-terminal), writes lines, and reads with
// time-outs. On Windows the pipes come from CreatePipe and the engine from
// CreateProcess, as a Windows GUI starts it; under Wine that is the only way,
// since a pipe made by a Linux process is no Windows pipe there.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <cstddef>
#include <string>

struct EngineProcess {
#ifdef _WIN32
    void* process = nullptr;  // HANDLEs
    void* input = nullptr;    // what the engine reads
    void* output = nullptr;   // what the engine writes (stdout and stderr)
    bool heldReturn = false;  // a chunk ended in CR: is it half of a CR LF?
#else
    pid_t pid = -1;
    int input = -1;   // what the engine reads
    int output = -1;  // what the engine writes (stdout and stderr)
#endif
    bool terminal = false;
    // Set before StartEngine to start another program than the built engine
    // (looked for on PATH when it names no folder), or in a folder of the
    // caller's, which is then left where it is.
    std::string program;
    std::string folder;      // working folder holding main.out
    bool ownFolder = false;  // made by StartEngine, removed by StopEngine
    std::string received;    // everything read so far
    size_t consumed = 0;     // part of received already returned by ReadUntil or ReadFor
    int exitCode = -1;
};

// Starts the engine; with terminal set, its standard input and output are a
// pseudo-terminal instead of pipes (POSIX only: false on Windows).
bool StartEngine(EngineProcess* engine, bool terminal = false);
// Writes the text as it is.
void Send(EngineProcess* engine, const std::string& text);
// Reads until marker has arrived after what earlier calls returned; returns the
// text from there up to and including the marker, or "" after the time-out.
std::string ReadUntil(EngineProcess* engine, const std::string& marker, int timeoutMs = 30000);
// Reads for the time; returns the whole lines that arrived after what earlier
// calls returned, up to the last line feed (for checking what comes, or that
// nothing does, within the time).
std::string ReadFor(EngineProcess* engine, int milliseconds);
// Closes the engine's input and waits for its exit; returns its exit code, or
// -1 when it did not exit in time (it is then killed).
int WaitForExit(EngineProcess* engine, int timeoutMs = 30000);
// The engine's log file.
std::string ReadEngineLog(const EngineProcess* engine);
// Kills the engine if it still runs and removes its folder.
void StopEngine(EngineProcess* engine);
