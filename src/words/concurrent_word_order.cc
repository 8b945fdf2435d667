/*
 * Splits the ordering of word groups between a background thread and the caller by one state per
 * group. Whoever finds a group waiting claims it under the mutex, then orders it unlocked. The
 * claim alone keeps the other side off that group's slot.
 */
#include "src/words/concurrent_word_order.h"

#include <system_error>
#include <utility>

#include "src/words/thread_waits.h"

namespace words {

ConcurrentWordOrder::ConcurrentWordOrder(WordGroups groups)
    : groups_(std::move(groups)),
      ordered_(groups_.size()),
      most_words_(groups_.most_words()),
      most_bytes_(groups_.most_bytes()),
      states_(groups_.size(), State::kWaiting),
      next_(groups_.size()) {
  // One group needs no second thread.
  if (groups_.size() < 2 || !MayRunOnSeveralCpus()) return;
  try {
    thread_ = std::thread(&ConcurrentWordOrder::Run, this);
  } catch (const std::system_error&) {
    // No thread to be had: the caller orders every group.
  }
}

ConcurrentWordOrder::~ConcurrentWordOrder() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Read only between groups, so the join below may wait for one group to finish.
    abandoned_ = true;
  }
  thread_.join();
}

void ConcurrentWordOrder::Run() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (next_ > 0 && states_[next_ - 1] != State::kWaiting) --next_;
    if (abandoned_ || next_ == 0) return;
    const size_t k = --next_;
    states_[k] = State::kOrdering;
    lock.unlock();
    bool ordered = true;
    try {
      ordered_[k] = groups_.Take(k);
    } catch (...) {
      ordered = false;
    }
    lock.lock();
    states_[k] = ordered ? State::kOrdered : State::kWaiting;
    // Counted on failure too, so a caller watching the count in AwaitOther stops watching early.
    ++ordered_count_;
    changed_.notify_all();
    if (!ordered) return;
  }
}

const std::vector<std::string>& ConcurrentWordOrder::Group(size_t k) {
  std::unique_lock lock(mutex_);
  AwaitOther(lock, changed_, ordered_count_, [&] { return states_[k] != State::kOrdering; });
  if (states_[k] == State::kWaiting) {
    states_[k] = State::kOrdering;
    lock.unlock();
    try {
      ordered_[k] = groups_.Take(k);
    } catch (...) {
      lock.lock();
      // Left at kOrdering, the group would make the next call for it wait forever.
      states_[k] = State::kWaiting;
      throw;
    }
    lock.lock();
    states_[k] = State::kOrdered;
  }
  // The reference outlives the lock: ordered_ never changes size, and an ordered group is not
  // written again.
  return ordered_[k];
}

}  // namespace words
