// Word groups put in order on a second thread, ahead of the caller, who
// takes them one after another from the last (the longest words) to the
// first: a group the other thread has ordered comes at once, one it has not
// started on the caller orders itself, and only one it is ordering is
// waited for. So the long words may be written while the short ones are
// still being put in order. Where the process may run on one CPU only, or
// no thread can be made, each group is ordered when it is asked for.
//
// Owns the groups and its thread: the destructor ends the thread, whatever
// it had reached. It is for one caller's thread at a time.
#ifndef DOMAIN_NAMES_SRC_WORDS_CONCURRENT_WORD_ORDER_H_
#define DOMAIN_NAMES_SRC_WORDS_CONCURRENT_WORD_ORDER_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/words/words.h"

namespace words {

class ConcurrentWordOrder {
 public:
  explicit ConcurrentWordOrder(WordGroups groups);
  ~ConcurrentWordOrder();
  ConcurrentWordOrder(const ConcurrentWordOrder&) = delete;
  ConcurrentWordOrder& operator=(const ConcurrentWordOrder&) = delete;

  // The number of groups.
  size_t size() const { return ordered_.size(); }

  // At most how many words there are, and bytes of them (WordGroups').
  size_t most_words() const { return most_words_; }
  size_t most_bytes() const { return most_bytes_; }

  // The words of group k, in order. Throws std::bad_alloc if ordering it
  // fails here; the group may then be asked for again.
  // REQUIRES: k < size().
  const std::vector<std::string>& Group(size_t k);

 private:
  enum class State : uint8_t { kWaiting, kOrdering, kOrdered };

  // Orders the groups that no one has started on, from the last to the
  // first, until none is left or the caller goes. A group that fails to be
  // ordered here (there is no memory) is left for the caller, and this
  // thread ends.
  void Run() noexcept;

  WordGroups groups_;  // each group is touched by the thread ordering it alone
  std::vector<std::vector<std::string>> ordered_;
  const size_t most_words_;
  const size_t most_bytes_;

  std::mutex mutex_;
  std::condition_variable changed_;  // a group was ordered, or the caller goes
  // Bumped, under the mutex, with each group this thread is done with.
  std::atomic<uint64_t> ordered_count_{0};
  std::vector<State> states_;
  size_t next_;  // no group from it on is still waiting for this thread
  bool abandoned_ = false;
  std::thread thread_;
};

}  // namespace words

#endif  // DOMAIN_NAMES_SRC_WORDS_CONCURRENT_WORD_ORDER_H_
