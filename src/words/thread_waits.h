// How the program's second thread and its caller wait for each other, and
// whether a second thread helps at all. Waking a sleeping thread can take
// as long as the work it waits for (tens of microseconds, more on a virtual
// machine), so a thread first watches for the other for a while.
#ifndef DOMAIN_NAMES_SRC_WORDS_THREAD_WAITS_H_
#define DOMAIN_NAMES_SRC_WORDS_THREAD_WAITS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace words {

// Whether this thread may run on more than one CPU. On one, a second thread
// would only take turns with the first. Never fails.
bool MayRunOnSeveralCpus();

// How long a thread that waits for the other one first watches for it
// before it sleeps.
inline constexpr auto kWatchBeforeSleeping = std::chrono::microseconds(200);

// Waits under `lock` until `ready` holds, first watching, unlocked, for
// `count` to change from what it is now, for up to `watch`. `count` is one
// that the other thread bumps with each change it makes, before it notifies
// `changed`. REQUIRES: `lock` holds the mutex that guards what `ready` reads.
template <typename Ready>
void AwaitOther(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                const std::atomic<uint64_t>& count, Ready ready,
                std::chrono::microseconds watch = kWatchBeforeSleeping) {
  if (ready()) return;
  const uint64_t seen = count.load(std::memory_order_relaxed);
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + watch;
  bool moved = false;
  do {
    for (int i = 0; i < 64 && !moved; ++i) moved = count.load(std::memory_order_relaxed) != seen;
    if (!moved) std::this_thread::yield();
  } while (!moved && std::chrono::steady_clock::now() < until);
  lock.lock();
  changed.wait(lock, ready);
}

}  // namespace words

#endif  // DOMAIN_NAMES_SRC_WORDS_THREAD_WAITS_H_
