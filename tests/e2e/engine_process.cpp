// engine_process.cpp - process, pipe and pseudo-terminal handling for the
// end-to-end tests: POSIX with fork, pipes and forkpty; Windows with
// CreatePipe and CreateProcess.
#include "engine_process.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RemoveFolder(EngineProcess* e) {
    if (e->folder.empty() || !e->ownFolder) return;
    std::error_code ignored;
    std::filesystem::remove_all(e->folder, ignored);
    e->folder.clear();
    e->ownFolder = false;
}

#ifdef _WIN32
// Reads what is available within waitMs; false at the end of output. A
// Windows program's standard output is in text mode, its lines end in CR LF:
// each such pair is read as the LF the engine printed. A lone CR stays, so
// that one the engine should not have printed still shows.
bool ReadSome(EngineProcess* e, int waitMs) {
    if (!e->output) return false;
    const long long deadline = NowMs() + waitMs;
    for (;;) {
        DWORD available = 0;
        char chunk[4096];
        DWORD got = 0;
        if (!PeekNamedPipe(e->output, nullptr, 0, nullptr, &available, nullptr) ||
            (available > 0 &&
             (!ReadFile(e->output, chunk, available < sizeof chunk ? available : DWORD(sizeof chunk), &got,
                        nullptr) ||
              got == 0))) {
            // Every writer is gone: the engine has ended or closed its output.
            CloseHandle(e->output);
            e->output = nullptr;
            if (e->heldReturn) e->received += '\r';
            e->heldReturn = false;
            return false;
        }
        for (DWORD i = 0; i < got; i++) {
            if (e->heldReturn && chunk[i] != '\n') e->received += '\r';
            e->heldReturn = chunk[i] == '\r';
            if (!e->heldReturn) e->received += chunk[i];
        }
        if (got > 0 || NowMs() >= deadline) return true;
        Sleep(1);
    }
}

// The engine's file name as CreateProcess takes it. The build names it by
// its path on the build machine; under Wine that is a Linux path, which Wine
// itself translates into one of its drives.
std::wstring EngineFile(const EngineProcess* e) {
    const std::string path = e->program.empty() ? ENGINE_BINARY : e->program;
    if (!path.empty() && path[0] == '/') {
        using DosFileName = WCHAR* (*)(const char*);
        const auto dosFileName = reinterpret_cast<DosFileName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
        if (dosFileName) {
            if (WCHAR* name = dosFileName(path.c_str())) {
                std::wstring file(name);
                HeapFree(GetProcessHeap(), 0, name);
                return file;
            }
        }
    }
    return std::filesystem::path(path).wstring();
}
}  // namespace

bool StartEngine(EngineProcess* e, bool terminal) {
    // Windows has no pseudo-terminal to give the engine.
    if (terminal) return false;
    static unsigned counter = 0;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && e->folder.empty(); attempt++) {
        const std::filesystem::path folder =
            temporary /
            ("engine-e2e-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        std::error_code error;
        if (std::filesystem::create_directory(folder, error)) {
            e->folder = folder.string();
            e->ownFolder = true;
        }
    }
    if (e->folder.empty()) return false;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr, ourInput = nullptr, ourOutput = nullptr;
    // Room for whatever the engine answers while a long write of ours is
    // still going on: neither side then waits for the other.
    constexpr DWORD PipeSize = 1 << 20;
    if (!CreatePipe(&childInput, &ourInput, &inherit, PipeSize)) return false;
    if (!CreatePipe(&ourOutput, &childOutput, &inherit, PipeSize)) {
        CloseHandle(childInput);
        CloseHandle(ourInput);
        return false;
    }
    // Our ends stay ours: were the engine to inherit them, its input would
    // never end and its output never break.
    SetHandleInformation(ourInput, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(ourOutput, HANDLE_FLAG_INHERIT, 0);
    e->input = ourInput;
    e->output = ourOutput;

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    PROCESS_INFORMATION info = {};
    const std::wstring file = EngineFile(e);
    std::wstring command = L"\"" + file + L"\"";
    const std::wstring folder = std::filesystem::path(e->folder).wstring();
    const BOOL started = CreateProcessW(file.c_str(), command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &info);
    // The engine holds its own copies now.
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (!started) return false;
    CloseHandle(info.hThread);
    e->process = info.hProcess;
    return true;
}

void Send(EngineProcess* e, const std::string& text) {
    size_t done = 0;
    while (done < text.size() && e->input) {
        DWORD put = 0;
        if (!WriteFile(e->input, text.data() + done, DWORD(text.size() - done), &put, nullptr) || put == 0)
            break;
        done += put;
    }
}

int WaitForExit(EngineProcess* e, int timeoutMs) {
    if (e->input) {
        CloseHandle(e->input);
        e->input = nullptr;
    }
    const long long deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        ReadSome(e, 10);
        if (WaitForSingleObject(e->process, e->output ? 0 : 10) != WAIT_OBJECT_0) continue;
        // What it wrote before it ended may still be in the pipe.
        while (e->output && NowMs() < deadline && ReadSome(e, 10)) {
        }
        DWORD code = 0;
        GetExitCodeProcess(e->process, &code);
        CloseHandle(e->process);
        e->process = nullptr;
        e->exitCode = int(code);
        return e->exitCode;
    }
    return -1;
}

// Text mode on Windows: the log's lines end in CR LF too.
std::string ReadEngineLog(const EngineProcess* e) {
    std::ifstream file(std::filesystem::path(e->folder) / "main.out", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string log = text.str();
    for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at)) log.erase(at, 1);
    return log;
}

void StopEngine(EngineProcess* e) {
    if (e->process) {
        if (WaitForSingleObject(e->process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(e->process, 137);
            WaitForSingleObject(e->process, 10000);
        }
        CloseHandle(e->process);
        e->process = nullptr;
    }
    if (e->input) CloseHandle(e->input);
    if (e->output) CloseHandle(e->output);
    e->input = e->output = nullptr;
    RemoveFolder(e);
}

#else
// Reads what is available within waitMs; false at the end of output.
bool ReadSome(EngineProcess* e, int waitMs) {
    if (e->output < 0) return false;
    pollfd fd = {e->output, POLLIN, 0};
    if (poll(&fd, 1, waitMs) <= 0) return true;
    char chunk[4096];
    ssize_t got = read(e->output, chunk, sizeof chunk);
    if (got <= 0) {
        close(e->output);
        e->output = -1;
        return false;
    }
    e->received.append(chunk, size_t(got));
    return true;
}
}  // namespace

bool StartEngine(EngineProcess* e, bool terminal) {
    if (e->folder.empty()) {
        char made[] = "/tmp/engine-e2e-XXXXXX";
        if (!mkdtemp(made)) return false;
        e->folder = made;
        e->ownFolder = true;
    }
    const char* folder = e->folder.c_str();
    const char* program = e->program.empty() ? ENGINE_BINARY : e->program.c_str();
    e->terminal = terminal;
    signal(SIGPIPE, SIG_IGN);
    if (terminal) {
        int master;
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid < 0) return false;
        if (pid == 0) {
            if (chdir(folder) != 0) _exit(126);
            execlp(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        e->pid = pid;
        e->input = master;
        e->output = dup(master);
        return true;
    }
    int toEngine[2], fromEngine[2];
    if (pipe(toEngine) != 0 || pipe(fromEngine) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(toEngine[0], 0);
        dup2(fromEngine[1], 1);
        dup2(fromEngine[1], 2);
        close(toEngine[1]);
        close(fromEngine[0]);
        if (chdir(folder) != 0) _exit(126);
        execlp(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toEngine[0]);
    close(fromEngine[1]);
    e->pid = pid;
    e->input = toEngine[1];
    e->output = fromEngine[0];
    return true;
}

void Send(EngineProcess* e, const std::string& text) {
    size_t done = 0;
    while (done < text.size() && e->input >= 0) {
        ssize_t put = write(e->input, text.data() + done, text.size() - done);
        if (put <= 0) break;
        done += size_t(put);
    }
}

int WaitForExit(EngineProcess* e, int timeoutMs) {
    if (!e->terminal && e->input >= 0) {
        close(e->input);
        e->input = -1;
    }
    const long long deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        ReadSome(e, 10);
        int status;
        pid_t done = waitpid(e->pid, &status, WNOHANG);
        if (done == e->pid) {
            while (ReadSome(e, 10) && e->output >= 0) {
            }
            e->pid = -1;
            e->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return e->exitCode;
        }
    }
    return -1;
}

std::string ReadEngineLog(const EngineProcess* e) {
    std::ifstream file(e->folder + "/main.out", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void StopEngine(EngineProcess* e) {
    if (e->pid > 0) {
        kill(e->pid, SIGKILL);
        waitpid(e->pid, nullptr, 0);
        e->pid = -1;
    }
    if (e->input >= 0) close(e->input);
    if (e->output >= 0) close(e->output);
    e->input = e->output = -1;
    RemoveFolder(e);
}
#endif

std::string ReadUntil(EngineProcess* e, const std::string& marker, int timeoutMs) {
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        size_t at = e->received.find(marker, e->consumed);
        if (at != std::string::npos) {
            std::string text = e->received.substr(e->consumed, at + marker.size() - e->consumed);
            e->consumed = at + marker.size();
            return text;
        }
        long long left = deadline - NowMs();
        if (left <= 0) return "";
        if (!ReadSome(e, int(left < 100 ? left : 100))) {
            // Output ended: one last look at what arrived.
            at = e->received.find(marker, e->consumed);
            if (at == std::string::npos) return "";
        }
    }
}

std::string ReadFor(EngineProcess* e, int milliseconds) {
    const long long deadline = NowMs() + milliseconds;
    while (NowMs() < deadline && ReadSome(e, 20)) {
    }
    // Whole lines only: a line cut by the end of the time is left for the next
    // read, so that neither a marker nor a line is split between two texts.
    const size_t end = e->received.rfind('\n');
    if (end == std::string::npos || end < e->consumed) return "";
    std::string text = e->received.substr(e->consumed, end + 1 - e->consumed);
    e->consumed = end + 1;
    return text;
}
