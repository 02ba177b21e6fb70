// gtest_win32_threads.h - put ahead of every source that includes GoogleTest
// in the Windows builds. MinGW-w64's win32 thread model (GCC 12) has no
// std::mutex, which GoogleTest's Notification is built on; GoogleTest uses
// that class only to hold back the threads of its own tests, and our test
// programs run one thread. This one waits on an atomic flag instead.
#pragma once

#include <atomic>

namespace testing {
namespace internal {
class Notification {
  public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify() { notified_.store(true); }
    void WaitForNotification() {
        while (!notified_.load()) {
        }
    }

  private:
    std::atomic<bool> notified_{false};
};
}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1
