// search_marks.cpp - the marks of the children the threads are searching,
// which the others search last.
#include <atomic>
#include <cstdint>

#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

namespace {
// What each thread is searching: the key with the low bits holding the
// thread's index + 1.
constexpr int SearchingSlots = 1 << 14;
constexpr uint64_t OwnerBits = 63;
std::atomic<uint64_t> Searchers[SearchingSlots];
}  // namespace

bool SearchShared = false;

bool SearchedElsewhere(const SearchThread* t, HashKey child) {
    const uint64_t mark = Searchers[child & (SearchingSlots - 1)].load(std::memory_order_relaxed);
    return mark && (mark & ~OwnerBits) == (child & ~OwnerBits) &&
           (mark & OwnerBits) != uint64_t(t->index) + 1;
}

void MarkSearching(const SearchThread* t, HashKey child) {
    Searchers[child & (SearchingSlots - 1)].store((child & ~OwnerBits) | (uint64_t(t->index) + 1),
                                                  std::memory_order_relaxed);
}

void UnmarkSearching(const SearchThread* t, HashKey child) {
    uint64_t mark = (child & ~OwnerBits) | (uint64_t(t->index) + 1);
    Searchers[child & (SearchingSlots - 1)].compare_exchange_strong(mark, 0, std::memory_order_relaxed);
}
