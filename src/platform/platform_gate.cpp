// platform_gate.cpp - the gate the search threads wait at, made of a POSIX
// mutex and condition: Linux's and the threaded WebAssembly build's. The
// one-thread WebAssembly build starts no thread and has its own empty gate.
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#include <pthread.h>

#include "platform/platform.h"

namespace {
struct Gate {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t wake = PTHREAD_COND_INITIALIZER;
};
}  // namespace

void* PlatformCreateGate() { return new Gate; }
void PlatformLockGate(void* gate) { pthread_mutex_lock(&static_cast<Gate*>(gate)->mutex); }
void PlatformUnlockGate(void* gate) { pthread_mutex_unlock(&static_cast<Gate*>(gate)->mutex); }
void PlatformWaitGate(void* gate) {
    pthread_cond_wait(&static_cast<Gate*>(gate)->wake, &static_cast<Gate*>(gate)->mutex);
}
void PlatformWakeGate(void* gate) { pthread_cond_broadcast(&static_cast<Gate*>(gate)->wake); }
#endif
