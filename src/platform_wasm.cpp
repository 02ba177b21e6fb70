// platform_wasm.cpp - the platform layer in WebAssembly. Standard input is a
// byte queue in a SharedArrayBuffer that the host fills: in node a helper
// thread copies the process's standard input into it, in the browser the page
// writes the lines it sends during a search. The search's poll then only looks
// at two counters, and a read that finds the queue empty sleeps on it. Without
// a queue (a page that is not cross-origin isolated) nothing is ever waiting,
// and the page ends a search by replacing the worker.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform.h"

// The queue: Int32 counters [bytes written, bytes read, input ended], then
// the ring of Module.inputRing bytes (a power of two) from byte 16.
EM_JS(int, QueueWaiting, (), {
    var queue = Module["inputQueue"];
    if (!queue) return 0;
    var head = new Int32Array(queue, 0, 4);
    return ((Atomics.load(head, 0) - Atomics.load(head, 1)) | 0) > 0 || Atomics.load(head, 2) ? 1 : 0;
});

// Copies up to size bytes; with wait set, sleeps until there are some or the
// input has ended. Returns the count, 0 at the end or when nothing waits.
EM_JS(int, QueueRead, (char* buffer, int size, int wait), {
    var queue = Module["inputQueue"];
    if (!queue) return 0;
    var head = new Int32Array(queue, 0, 4);
    var ring = new Uint8Array(queue, 16);
    var mask = ring.length - 1;
    for (;;) {
        var written = Atomics.load(head, 0);
        var read = Atomics.load(head, 1);
        var count = (written - read) | 0;
        if (count > 0) {
            if (count > size) count = size;
            for (var i = 0; i < count; i++) HEAPU8[buffer + i] = ring[(read + i) & mask];
            Atomics.store(head, 1, (read + count) | 0);
            Atomics.notify(head, 1);
            return count;
        }
        if (Atomics.load(head, 2) || !wait) return 0;
        // The time-out covers an end of input flagged between the two loads.
        Atomics.wait(head, 0, written, 100);
    }
});

// Node only: is standard input a terminal, and the terminal's raw mode for a
// key-interruptible search (the helper thread keeps reading it either way).
EM_JS(int, HostInputIsTerminal, (), {
    if (typeof process != "object" || !process.versions || !process.versions.node) return 0;
    return require("tty").isatty(0) ? 1 : 0;
});

EM_JS(void, HostRawTerminal, (int raw), {
    if (typeof process != "object" || !process.versions || !process.versions.node) return;
    if (!Module["terminal"]) Module["terminal"] = new (require("tty").ReadStream)(0);
    Module["terminal"].setRawMode(raw != 0);
});

namespace {
bool StdinIsTerminal = false;
bool KeyWatchActive = false;
}  // namespace

int PlatformDetectInput() {
    StdinIsTerminal = HostInputIsTerminal() != 0;
    return !StdinIsTerminal;
}

int PlatformInputWaiting() { return QueueWaiting(); }

int PlatformKeyPressed() {
    if (!StdinIsTerminal) return 0;
    return QueueWaiting();
}

int PlatformReadKey() {
    char key = 0;
    QueueRead(&key, 1, 1);
    return static_cast<unsigned char>(key);
}

void PlatformBeginKeyWatch() {
    if (!StdinIsTerminal || KeyWatchActive) return;
    HostRawTerminal(1);
    KeyWatchActive = true;
}

void PlatformEndKeyWatch() {
    if (!KeyWatchActive) return;
    HostRawTerminal(0);
    KeyWatchActive = false;
}

int64_t PlatformMilliseconds() {
    // performance.now(): monotonic, in milliseconds with a fraction.
    static const double start = emscripten_get_now();
    return int64_t(emscripten_get_now() - start);
}

int PlatformRead(char* buffer, int size) { return QueueRead(buffer, size, 1); }

uint32_t PlatformTimeSeconds() { return uint32_t(std::time(nullptr)); }

// The linear memory only grows, and a freed block goes back to the
// allocator, which hands it out again with whatever it held: the table is
// cleared here, as the other platforms get it cleared from the system.
void* PlatformAllocateTable(size_t bytes) {
    void* block = std::aligned_alloc(64, bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
}

void PlatformFreeTable(void* block, size_t) { std::free(block); }

// This build has no threads (no shared-memory build of the engine): starting
// one fails, so the search runs on the calling thread alone and never reaches
// a gate. The gate calls exist for the code that would use them.
void* PlatformStartThread(void (*)(void*), void*, size_t) { return nullptr; }
void PlatformJoinThread(void*) {}
void* PlatformCreateGate() { return nullptr; }
void PlatformLockGate(void*) {}
void PlatformUnlockGate(void*) {}
void PlatformWaitGate(void*) {}
void PlatformWakeGate(void*) {}
