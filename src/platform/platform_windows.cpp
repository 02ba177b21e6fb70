// platform_windows.cpp - the platform layer on Windows: the console and pipe
// services of kernel32, the runtime's key test and read, and a monotonic
// clock. The only source that includes the Windows headers.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <cstdio>
#include <ctime>

#include "platform/platform.h"

namespace {
HANDLE InputHandle = nullptr;
bool InputIsConsole = false;
}  // namespace

int PlatformDetectInput() {
    // A carriage-return/line-feed pair then arrives as a lone line feed.
    _setmode(_fileno(stdin), _O_TEXT);
    InputHandle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(InputHandle, &mode)) {
        InputIsConsole = false;
        return 1;
    }
    InputIsConsole = true;
    // Window and mouse events would count as waiting input during a search.
    SetConsoleMode(InputHandle, mode & ~DWORD(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(InputHandle);
    return 0;
}

int PlatformInputWaiting() {
    if (!InputIsConsole) {
        DWORD available = 0;
        // A failed peek (a file, or a pipe whose writer is gone) counts as
        // input: the read that follows then meets the end of the input.
        if (!PeekNamedPipe(InputHandle, nullptr, 0, nullptr, &available, nullptr)) return 1;
        return int(available > 0x7FFFFFFF ? 0x7FFFFFFF : available);
    }
    // A key press queues a key-down and a key-up event, so a single event
    // (a lone key-up, a focus change) is not yet input.
    DWORD events = 0;
    if (!GetNumberOfConsoleInputEvents(InputHandle, &events)) return 0;
    return events > 1 ? int(events) : 0;
}

int PlatformKeyPressed() {
    // The runtime's key test looks at the console, which is not our input
    // when standard input is a pipe.
    if (!InputIsConsole) return 0;
    return _kbhit();
}

int PlatformReadKey() { return _getch(); }

// The console needs no mode switch: the key read never echoes.
void PlatformBeginKeyWatch() {}
void PlatformEndKeyWatch() {}

int64_t PlatformMilliseconds() {
    static LARGE_INTEGER frequency = {};
    static LARGE_INTEGER start = {};
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart - start.QuadPart;
    // Split so that ticks times 1000 cannot overflow however long we run.
    return ticks / frequency.QuadPart * 1000 + ticks % frequency.QuadPart * 1000 / frequency.QuadPart;
}

int PlatformRead(char* buffer, int size) { return _read(_fileno(stdin), buffer, unsigned(size)); }

uint32_t PlatformTimeSeconds() { return uint32_t(std::time(nullptr)); }

void* PlatformAllocateTable(size_t bytes) {
    // Committed pages are zero when first touched and cost nothing before.
    // Large pages would need a privilege that ordinary users lack, so the
    // block stays on normal pages (page-aligned, which the entries need).
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void PlatformFreeTable(void* block, size_t) {
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

namespace {
struct ThreadStart {
    void (*entry)(void*);
    void* argument;
};

// The runtime's own thread start, so that its per-thread state is set up.
unsigned __stdcall RunThread(void* start) {
    const ThreadStart what = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    what.entry(what.argument);
    return 0;
}

struct Gate {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
};
}  // namespace

void* PlatformStartThread(void (*entry)(void*), void* argument, size_t stackBytes) {
    auto* start = new ThreadStart{entry, argument};
    // The stack is reserved, not committed: pages cost only once touched.
    const uintptr_t thread = _beginthreadex(nullptr, unsigned(stackBytes), RunThread, start,
                                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        delete start;
        return nullptr;
    }
    return reinterpret_cast<void*>(thread);
}

void PlatformJoinThread(void* thread) {
    if (!thread) return;
    WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
    CloseHandle(static_cast<HANDLE>(thread));
}

void* PlatformCreateGate() { return new Gate; }
void PlatformLockGate(void* gate) { AcquireSRWLockExclusive(&static_cast<Gate*>(gate)->lock); }
void PlatformUnlockGate(void* gate) { ReleaseSRWLockExclusive(&static_cast<Gate*>(gate)->lock); }
void PlatformWaitGate(void* gate) {
    SleepConditionVariableSRW(&static_cast<Gate*>(gate)->wake, &static_cast<Gate*>(gate)->lock, INFINITE, 0);
}
void PlatformWakeGate(void* gate) { WakeAllConditionVariable(&static_cast<Gate*>(gate)->wake); }
