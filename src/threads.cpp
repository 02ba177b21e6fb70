// threads.cpp - the helper pool: helpers are started once, parked on one gate
// between searches, set going by a new generation and waited for when the
// main thread's search ends.
#include <atomic>
#include <cstring>
#include <new>

#include "eval.h"
#include "hash.h"
#include "platform.h"
#include "search.h"
#include "threads.h"
#include "types.h"

namespace {
struct alignas(64) Helper {
    Position position;
    std::atomic<int64_t> nodes;
    void* thread;
    unsigned seen;  // the generation it last searched (under the gate)
    bool quit;      // under the gate
};

// The main thread alone changes these, while no helper searches.
Helper* Helpers[MaxSearchThreads];  // [1, Count]; [0] is the main thread's slot
int Count = 0;
int WantedThreads = 1;  // asked for while a search ran: applied at its end
bool Active = false;    // the helpers belong to the search that runs now
bool Held = false;
void* Gate = nullptr;

// What each thread is searching: the key with the low bits holding the
// thread's index + 1.
constexpr int SearchingSlots = 1 << 14;
constexpr uint64_t OwnerBits = 63;
std::atomic<uint64_t> Searchers[SearchingSlots];

// Under the gate.
unsigned Generation = 0;  // one more for every start
int Running = 0;          // helpers not yet back from this generation's search

void HelperLoop(void* argument) {
    Helper* h = static_cast<Helper*>(argument);
    PlatformLockGate(Gate);
    for (;;) {
        while (h->seen == Generation && !h->quit) PlatformWaitGate(Gate);
        if (h->quit) break;
        h->seen = Generation;
        PlatformUnlockGate(Gate);
        IterativeDeepening(&h->position);
        PublishHelperNodes(&h->position);
        PlatformLockGate(Gate);
        if (--Running == 0) PlatformWakeGate(Gate);
    }
    PlatformUnlockGate(Gate);
}

void SetGoing() {
    PlatformLockGate(Gate);
    Generation++;
    Running = Count;
    PlatformWakeGate(Gate);
    PlatformUnlockGate(Gate);
}

// The helpers see the stop flag cleared, unwind to their roots and report
// back; the flag is then what it was, for the main thread's search.
void Park() {
    const int searching = Searching;
    Searching = 0;
    PlatformLockGate(Gate);
    while (Running > 0) PlatformWaitGate(Gate);
    PlatformUnlockGate(Gate);
    Searching = searching;
}

void EndHelper(int index) {
    Helper* h = Helpers[index];
    PlatformLockGate(Gate);
    h->quit = true;
    PlatformWakeGate(Gate);
    PlatformUnlockGate(Gate);
    PlatformJoinThread(h->thread);
    DetachPawnTable(index);
    delete h;
    Helpers[index] = nullptr;
}

bool AddHelper(int index) {
    Helper* h = new (std::nothrow) Helper();
    if (!h || !AttachPawnTable(index)) {
        delete h;
        return false;
    }
    h->position.threadIndex = index;
    PlatformLockGate(Gate);
    h->seen = Generation;
    PlatformUnlockGate(Gate);
    Helpers[index] = h;
    h->thread = PlatformStartThread(HelperLoop, h, HelperStackBytes());
    if (!h->thread) {
        Helpers[index] = nullptr;
        DetachPawnTable(index);
        delete h;
        return false;
    }
    return true;
}

void ApplyWantedThreads() {
    if (!Gate) Gate = PlatformCreateGate();
    const int helpers = WantedThreads - 1;
    while (Count > helpers) EndHelper(Count--);
    // A system that refuses a thread leaves the search with fewer helpers.
    while (Count < helpers && AddHelper(Count + 1)) Count++;
}
}  // namespace

bool SearchShared = false;

bool SearchedElsewhere(const Position* p, HashKey child) {
    const uint64_t mark = Searchers[child & (SearchingSlots - 1)].load(std::memory_order_relaxed);
    return mark && (mark & ~OwnerBits) == (child & ~OwnerBits) &&
           (mark & OwnerBits) != uint64_t(p->threadIndex) + 1;
}

void MarkSearching(const Position* p, HashKey child) {
    Searchers[child & (SearchingSlots - 1)].store((child & ~OwnerBits) | (uint64_t(p->threadIndex) + 1),
                                                  std::memory_order_relaxed);
}

void UnmarkSearching(const Position* p, HashKey child) {
    uint64_t mark = (child & ~OwnerBits) | (uint64_t(p->threadIndex) + 1);
    Searchers[child & (SearchingSlots - 1)].compare_exchange_strong(mark, 0, std::memory_order_relaxed);
}

void SetSearchThreads(int count) {
    if (count < 1) count = 1;
    if (count > MaxSearchThreads) count = MaxSearchThreads;
    WantedThreads = count;
    if (!Active) ApplyWantedThreads();
}

int HelperCount() { return Count; }

void StartHelpers(const Position* root) {
    if (Count == 0) return;
    for (int i = 1; i <= Count; i++) {
        Helper* h = Helpers[i];
        std::memcpy(static_cast<void*>(&h->position), root, sizeof(Position));
        h->position.threadIndex = i;
        h->nodes.store(0, std::memory_order_relaxed);
    }
    Active = true;
    Held = false;
    SearchShared = true;
    ShareHash(true);
    SetGoing();
}

void StopHelpers() {
    if (!Active) return;
    if (!Held) Park();
    Active = false;
    Held = false;
    SearchShared = false;
    ShareHash(false);
    if (WantedThreads != Count + 1) ApplyWantedThreads();
}

void HoldHelpers() {
    if (!Active || Held) return;
    Park();
    Held = true;
}

void ReleaseHelpers() {
    if (!Active || !Held) return;
    Held = false;
    SetGoing();
}

int64_t HelperNodes() {
    int64_t total = 0;
    for (int i = 1; i <= Count; i++) total += Helpers[i]->nodes.load(std::memory_order_relaxed);
    return total;
}

void PublishHelperNodes(const Position* helper) {
    Helpers[helper->threadIndex]->nodes.store(helper->nodes, std::memory_order_relaxed);
}

// Deep lines keep a move list per node on the stack, as the main thread's
// do; a 32-bit process has the address space for fewer large reservations.
size_t HelperStackBytes() { return sizeof(void*) >= 8 ? size_t(32) << 20 : size_t(8) << 20; }
