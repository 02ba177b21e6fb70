// engine_process.cpp - process, pipe and pseudo-terminal handling for the
// end-to-end tests.
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
    char folder[] = "/tmp/engine-e2e-XXXXXX";
    if (!mkdtemp(folder)) return false;
    e->folder = folder;
    e->terminal = terminal;
    signal(SIGPIPE, SIG_IGN);
    if (terminal) {
        int master;
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid < 0) return false;
        if (pid == 0) {
            if (chdir(folder) != 0) _exit(126);
            execl(ENGINE_BINARY, ENGINE_BINARY, static_cast<char*>(nullptr));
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
        execl(ENGINE_BINARY, ENGINE_BINARY, static_cast<char*>(nullptr));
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
        if (!ReadSome(e, int(left < 100 ? left : 100)) && e->output < 0) {
            // Output ended: one last look at what arrived.
            at = e->received.find(marker, e->consumed);
            if (at == std::string::npos) return "";
        }
    }
}

std::string ReadFor(EngineProcess* e, int milliseconds) {
    const long long deadline = NowMs() + milliseconds;
    const size_t from = e->received.size();
    while (NowMs() < deadline && ReadSome(e, 20)) {
    }
    return e->received.substr(from);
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
    if (!e->folder.empty()) {
        std::string command = "rm -rf '" + e->folder + "'";
        if (std::system(command.c_str()) != 0) {
        }
        e->folder.clear();
    }
}
