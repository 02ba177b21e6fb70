// platform.h - the few operating-system services the engine needs: is standard
// input a console, is input waiting, has a key been pressed, a millisecond
// clock, the raw read, the table's memory, and the threads of a search. One
// source per operating system (and one for WebAssembly) implements it.
#pragma once

#include <cstddef>
#include <cstdint>

// Decides once at start-up whether standard input is an interactive console.
// Returns nonzero for a pipe or a file.
int PlatformDetectInput();
// Nonzero when bytes are waiting on standard input (never blocks).
int PlatformInputWaiting();
// Console key test and key read without echo; the key is consumed.
int PlatformKeyPressed();
int PlatformReadKey();
// Puts a terminal into the mode for a key-interruptible search and back.
// Both do nothing when standard input is not a terminal.
void PlatformBeginKeyWatch();
void PlatformEndKeyWatch();
// Milliseconds of wall time from a monotonic clock.
int64_t PlatformMilliseconds();
// One low-level read from standard input; -1 on error, 0 at the end.
int PlatformRead(char* buffer, int size);
// Seconds since the epoch, for seeding.
uint32_t PlatformTimeSeconds();

// A block of zeroed memory for the transposition table, aligned to a large
// page and, where the system offers it, backed by large pages. The memory
// comes from the system fresh, so it is zero without being written: pages
// untouched cost nothing. Null when the system refuses.
void* PlatformAllocateTable(size_t bytes);
// Gives back a block from PlatformAllocateTable (bytes as allocated).
void PlatformFreeTable(void* block, size_t bytes);

// Starts entry(argument) on a new thread with a stack of stackBytes; returns a
// handle, or nullptr when the platform cannot start threads.
void* PlatformStartThread(void (*entry)(void*), void* argument, size_t stackBytes);
// Waits for the thread to end and frees its handle.
void PlatformJoinThread(void* thread);
// A gate: threads sleep on it until another wakes them all.
void* PlatformCreateGate();
void PlatformLockGate(void* gate);
void PlatformUnlockGate(void* gate);
// Called with the gate locked; releases it while asleep, holds it again on return.
void PlatformWaitGate(void* gate);
void PlatformWakeGate(void* gate);
