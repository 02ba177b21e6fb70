// threads.cpp - the helper pool: helpers are started once, parked on one gate
// between searches, set going by a new generation and waited for when the
// main thread's search ends.
#include <atomic>
#include <cstring>
#include <new>

#include "eval/eval.h"
#include "platform/platform.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/search_work.h"
#include "search/threads.h"
#include "types.h"

namespace {
struct alignas(64) Helper {
    Position position;
    SearchThread search;  // searches position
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
        HelperIterations(&h->search);
        h->search.shownNodes.store(h->search.nodes, std::memory_order_relaxed);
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
    PawnCache* pawnCache = h ? AttachPawnTable(index) : nullptr;
    if (!pawnCache) {
        delete h;
        return false;
    }
    h->search.position = &h->position;
    h->search.run = nullptr;
    h->search.index = index;
    h->search.pawnCache = pawnCache;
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

void SetSearchThreads(int count) {
    if (count < 1) count = 1;
    if (count > MaxSearchThreads) count = MaxSearchThreads;
    WantedThreads = count;
    if (!Active) ApplyWantedThreads();
}

// A helper starts from the main thread's root and what the main thread
// knows: its killers, line and root moves with their scores.
static void CopySearch(SearchThread* to, const SearchThread* from) {
    std::memcpy(static_cast<void*>(to->position), from->position, sizeof(Position));
    to->nodes = from->nodes;
    to->selDepth = from->selDepth;
    std::memcpy(to->killer1, from->killer1, sizeof to->killer1);
    std::memcpy(to->killer2, from->killer2, sizeof to->killer2);
    std::memcpy(to->pv, from->pv, sizeof to->pv);
    to->pvLength = from->pvLength;
    to->rootMoveCount = from->rootMoveCount;
    std::memcpy(to->rootMoves, from->rootMoves, sizeof to->rootMoves);
    std::memcpy(to->rootScores, from->rootScores, sizeof to->rootScores);
    to->bestMove = from->bestMove;
    to->rootStatus = from->rootStatus;
    to->completed.depth = 0;
    to->shownNodes.store(0, std::memory_order_relaxed);
}

int StartHelpers(const SearchThread* main, SearchThread** helpers) {
    if (Count == 0) return 0;
    for (int i = 1; i <= Count; i++) {
        CopySearch(&Helpers[i]->search, main);
        helpers[i - 1] = &Helpers[i]->search;
    }
    Active = true;
    Held = false;
    SearchShared = true;
    ShareHash(true);
    SetGoing();
    return Count;
}

void StopHelpers() {
    if (!Active) return;
    if (!Held) Park();
    Held = false;
    SearchShared = false;
    ShareHash(false);
}

void ReleaseHelperRecords() {
    if (!Active) return;
    Active = false;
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

// Deep lines keep a move list per node on the stack, as the main thread's
// do; a 32-bit process has the address space for fewer large reservations.
size_t HelperStackBytes() { return sizeof(void*) >= 8 ? size_t(32) << 20 : size_t(8) << 20; }
