// platform_wasm.cpp - the platform layer in WebAssembly. Standard input is a
// byte queue in a SharedArrayBuffer that the host fills: in node a helper
// thread copies the process's standard input into it, in the browser the page
// writes the lines it sends during a search. The search's poll then only looks
// at two counters, and a read that finds the queue empty sleeps on it. Without
// a queue (a page that is not cross-origin isolated) nothing is ever waiting,
// and the page ends a search by replacing the worker. The threaded build
// (shared memory, Emscripten's pthreads) starts the search's helpers; the
// other one runs every search on its calling thread.
#include <emscripten.h>
#ifdef __EMSCRIPTEN_PTHREADS__
#include <pthread.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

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

#ifdef __EMSCRIPTEN_PTHREADS__
// Emscripten runs each thread in a Web Worker (a worker thread under node),
// taken from a pool that is loaded while the engine starts. A worker whose
// thread has ended goes back to that pool only when the engine's own thread
// returns to its event loop, which under node it never does, and a thread
// that needs a worker from outside the pool starts only then too. So a
// thread here does not end when its entry returns: it sleeps until a later
// start hands it the next one, and a start asks for a new thread only when
// none is idle. When the pool is used up the start fails, and the search runs
// with the helpers it has.
namespace {
struct Carrier {
    pthread_t thread;
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
    size_t stackBytes = 0;
    void (*entry)(void*) = nullptr;  // the work handed over, until it returns
    void* argument = nullptr;
    bool joined = true;  // idle: its last entry returned and was waited for
    Carrier* next = nullptr;
};

// Under CarrierMutex: every thread started, idle or not.
pthread_mutex_t CarrierMutex = PTHREAD_MUTEX_INITIALIZER;
Carrier* Carriers = nullptr;

void* RunCarrier(void* argument) {
    Carrier* c = static_cast<Carrier*>(argument);
    pthread_mutex_lock(&CarrierMutex);
    for (;;) {
        while (!c->entry) pthread_cond_wait(&c->wake, &CarrierMutex);
        void (*entry)(void*) = c->entry;
        void* work = c->argument;
        pthread_mutex_unlock(&CarrierMutex);
        entry(work);
        pthread_mutex_lock(&CarrierMutex);
        c->entry = nullptr;
        pthread_cond_broadcast(&c->wake);
    }
    return nullptr;
}

}  // namespace

void* PlatformStartThread(void (*entry)(void*), void* argument, size_t stackBytes) {
    pthread_mutex_lock(&CarrierMutex);
    Carrier* c = nullptr;
    for (Carrier* idle = Carriers; idle && !c; idle = idle->next)
        if (idle->joined && idle->stackBytes >= stackBytes) c = idle;
    if (!c) {
        c = new Carrier;
        c->stackBytes = stackBytes;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackBytes);
        const int failed = pthread_create(&c->thread, &attributes, RunCarrier, c);
        pthread_attr_destroy(&attributes);
        if (failed) {
            delete c;
            c = nullptr;
        } else {
            c->next = Carriers;
            Carriers = c;
        }
    }
    if (c) {
        c->joined = false;
        c->entry = entry;
        c->argument = argument;
        pthread_cond_broadcast(&c->wake);
    }
    pthread_mutex_unlock(&CarrierMutex);
    return c;
}

void PlatformJoinThread(void* thread) {
    if (!thread) return;
    Carrier* c = static_cast<Carrier*>(thread);
    pthread_mutex_lock(&CarrierMutex);
    while (c->entry) pthread_cond_wait(&c->wake, &CarrierMutex);
    c->joined = true;
    pthread_mutex_unlock(&CarrierMutex);
}

// The gate is the POSIX one (platform_gate.cpp).
#else
// The one-thread build has no shared memory: starting a thread fails, so the
// search runs on the calling thread alone and never reaches a gate. The gate
// calls exist for the code that would use them.
void* PlatformStartThread(void (*)(void*), void*, size_t) { return nullptr; }
void PlatformJoinThread(void*) {}
void* PlatformCreateGate() { return nullptr; }
void PlatformLockGate(void*) {}
void PlatformUnlockGate(void*) {}
void PlatformWaitGate(void*) {}
void PlatformWakeGate(void*) {}
#endif
