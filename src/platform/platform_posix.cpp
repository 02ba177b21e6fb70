// platform_posix.cpp - the platform layer on POSIX systems: isatty, poll,
// termios for the key test, a monotonic clock, mmap and POSIX threads.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"

namespace {
bool StdinIsTerminal = false;
bool KeyWatchActive = false;
termios SavedTerminal;

void RestoreTerminal() {
    if (KeyWatchActive) {
        tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
        KeyWatchActive = false;
    }
}

// A signal that ends the engine during a search must not leave the terminal
// without echo: restore it, then die of the signal as before.
void RestoreTerminalAndDie(int signal) {
    RestoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int PollStdin() {
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, 0);
    // Hang-up and errors count as input too: the read that follows then sees
    // the end of the input instead of the search waiting on it forever.
    return ready > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
}  // namespace

int PlatformDetectInput() {
    StdinIsTerminal = isatty(STDIN_FILENO) != 0;
    return !StdinIsTerminal;
}

int PlatformInputWaiting() { return PollStdin(); }

int PlatformKeyPressed() {
    if (!StdinIsTerminal) return 0;
    return PollStdin();
}

int PlatformReadKey() {
    unsigned char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    return key;
}

void PlatformBeginKeyWatch() {
    if (!StdinIsTerminal || KeyWatchActive) return;
    if (tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) return;
    termios raw = SavedTerminal;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    KeyWatchActive = true;
    static bool registered = false;
    if (!registered) {
        std::atexit(RestoreTerminal);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, RestoreTerminalAndDie);
        registered = true;
    }
}

void PlatformEndKeyWatch() { RestoreTerminal(); }

int64_t PlatformMilliseconds() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

int PlatformRead(char* buffer, int size) {
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, size_t(size));
        if (got < 0 && errno == EINTR) continue;
        return int(got);
    }
}

uint32_t PlatformTimeSeconds() { return uint32_t(std::time(nullptr)); }

namespace {
constexpr size_t LargePage = size_t(2) << 20;
}

void* PlatformAllocateTable(size_t bytes) {
    // Anonymous memory is zero-filled on first touch. One large page more is
    // mapped so that the block can start on a large-page boundary; the slack
    // on both sides goes back at once.
    const size_t mapped = bytes + LargePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + LargePage - 1) & ~uintptr_t(LargePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const size_t tail = mapped - (aligned - start) - bytes;
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
#ifdef MADV_HUGEPAGE
    // Most of a probe's cost is the page walk and the cache miss; with large
    // pages the walk nearly always hits. Only advice: ignored where disabled.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void PlatformFreeTable(void* block, size_t bytes) {
    if (block) munmap(block, bytes);
}

namespace {
struct ThreadStart {
    void (*entry)(void*);
    void* argument;
};

void* RunThread(void* start) {
    const ThreadStart what = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    what.entry(what.argument);
    return nullptr;
}
}  // namespace

void* PlatformStartThread(void (*entry)(void*), void* argument, size_t stackBytes) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return nullptr;
    pthread_attr_setstacksize(&attributes, stackBytes);
    auto* start = new ThreadStart{entry, argument};
    auto* thread = new pthread_t;
    const int failed = pthread_create(thread, &attributes, RunThread, start);
    pthread_attr_destroy(&attributes);
    if (failed) {
        delete start;
        delete thread;
        return nullptr;
    }
    return thread;
}

void PlatformJoinThread(void* thread) {
    if (!thread) return;
    pthread_join(*static_cast<pthread_t*>(thread), nullptr);
    delete static_cast<pthread_t*>(thread);
}
