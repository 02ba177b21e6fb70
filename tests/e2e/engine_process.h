// engine_process.h - drives the built engine as a GUI or a terminal does:
// starts it in a fresh working folder with its standard input and output on
// pipes (or on a pseudo-terminal), writes lines, and reads with time-outs.
#pragma once

#include <sys/types.h>

#include <string>

struct EngineProcess {
    pid_t pid = -1;
    int input = -1;       // what the engine reads
    int output = -1;      // what the engine writes (stdout and stderr)
    bool terminal = false;
    std::string folder;   // working folder holding main.out
    std::string received; // everything read so far
    size_t consumed = 0;  // part of received already returned by ReadUntil
    int exitCode = -1;
};

// Starts the engine; with terminal set, its standard input and output are a
// pseudo-terminal instead of pipes.
bool StartEngine(EngineProcess* engine, bool terminal = false);
// Writes the text as it is.
void Send(EngineProcess* engine, const std::string& text);
// Reads until marker has arrived after what earlier calls returned; returns the
// text from there up to and including the marker, or "" after the time-out.
std::string ReadUntil(EngineProcess* engine, const std::string& marker, int timeoutMs = 30000);
// Reads whatever arrives within the time (for checking that nothing comes).
std::string ReadFor(EngineProcess* engine, int milliseconds);
// Closes the engine's input and waits for its exit; returns its exit code, or
// -1 when it did not exit in time (it is then killed).
int WaitForExit(EngineProcess* engine, int timeoutMs = 30000);
// The engine's log file.
std::string ReadEngineLog(const EngineProcess* engine);
// Kills the engine if it still runs and removes its folder.
void StopEngine(EngineProcess* engine);
