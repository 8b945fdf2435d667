#include "src/words/concurrent_word_collector.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "src/words/separators.h"
#include "src/words/thread_waits.h"

using util::Result;

namespace words {

namespace {

// The bytes after which a token starts, whatever came before: the
// separators of one byte that are no byte of a longer separator but its
// last. So not ';', which begins "; ".
constexpr std::array<bool, 256> MakeTokenStartsAfter() {
  std::array<bool, 256> table{};
  for (std::string_view separator : kSeparators)
    if (separator.size() == 1) table[static_cast<unsigned char>(separator[0])] = true;
  for (std::string_view separator : kSeparators)
    for (size_t k = 0; k + 1 < separator.size(); ++k) table[static_cast<unsigned char>(separator[k])] = false;
  return table;
}
constexpr std::array<bool, 256> kTokenStartsAfter = MakeTokenStartsAfter();

// Where to cut `piece` in two parts of about the same size so that a token
// starts at the cut; 0 if no place will do.
size_t SplitNearMiddle(std::string_view piece) {
  for (size_t at = piece.size() / 2; at < piece.size(); ++at)
    if (kTokenStartsAfter[static_cast<unsigned char>(piece[at])]) return at + 1;
  return 0;
}

// How long the worker watches for the next piece once the document is
// being written, before it sleeps: waking it can take a millisecond here.
constexpr auto kWatchWhileWriting = std::chrono::microseconds(10000);

}  // namespace

struct ConcurrentWordCollector::Worker {
  // Scans with `collector` the full blocks as they come, in order, giving
  // each back emptied, and the caller's lent text after them, until the
  // caller ends or abandons the pass.
  void Run(WordCollector* collector) noexcept;

  // Scans `text` with `collector`, unless the scanning has stopped.
  void Scan(WordCollector* collector, std::string_view text) noexcept;

  // Waits under `lock` until `ready` holds; `count` is one that the other
  // thread bumps.
  template <typename Ready>
  void Await(std::unique_lock<std::mutex>& lock, const std::atomic<uint64_t>& count, Ready ready,
             std::chrono::microseconds watch = kWatchBeforeSleeping) {
    AwaitOther(lock, changed, count, ready, watch);
  }

  std::mutex mutex;
  std::condition_variable changed;  // work came or went, or the pass ended
  // Bumped, under the mutex, by the caller with each change it makes, and
  // by the worker with each block or lent text it is done with.
  std::atomic<uint64_t> posted{0};
  std::atomic<uint64_t> done{0};
  std::deque<std::string> full;      // blocks to scan, in the document's order
  std::vector<std::string> emptied;  // blocks scanned, to be filled again
  std::string_view lent;             // the caller's text to scan after the blocks
  bool lent_pending = false;         // `lent` is yet to be scanned
  bool ended = false;                // no more work will come: finish what there is
  bool abandoned = false;            // the caller is going: scan nothing more
  // The collector refused some text or threw; it takes no more. Set before
  // the text is given back.
  std::atomic<bool> stopped{false};
  std::exception_ptr thrown;  // read once the worker is idle
  std::thread thread;
};

void ConcurrentWordCollector::Worker::Scan(WordCollector* collector, std::string_view text) noexcept {
  if (stopped.load(std::memory_order_relaxed)) return;
  try {
    if (!collector->Add(text)) stopped = true;
  } catch (...) {
    thrown = std::current_exception();
    stopped = true;
  }
}

void ConcurrentWordCollector::Worker::Run(WordCollector* collector) noexcept {
  std::unique_lock lock(mutex);
  bool writing = false;  // the first piece has come
  for (;;) {
    // Before the first piece the document is still being fetched and
    // parsed, which may take long; once it is being written, the pieces
    // come close after each other.
    Await(
        lock, posted, [&] { return abandoned || ended || lent_pending || !full.empty(); },
        writing ? kWatchWhileWriting : kWatchBeforeSleeping);
    writing = true;
    if (abandoned) return;
    if (!full.empty()) {
      std::string block = std::move(full.front());
      full.pop_front();
      lock.unlock();
      Scan(collector, block);
      block.clear();
      lock.lock();
      emptied.push_back(std::move(block));
    } else if (lent_pending) {
      lock.unlock();
      Scan(collector, lent);
      lock.lock();
      lent_pending = false;
    } else {
      return;  // ended, and nothing left
    }
    ++done;
    changed.notify_all();
  }
}

ConcurrentWordCollector::ConcurrentWordCollector(size_t max_length) : max_length_(max_length), collector_(max_length) {
  if (!MayRunOnSeveralCpus()) return;
  auto worker = std::make_unique<Worker>();
  filling_.reserve(kBlockBytes);
  worker->emptied.resize(kBlocks - 1);
  for (std::string& block : worker->emptied) block.reserve(kBlockBytes);
  try {
    worker->thread = std::thread(&Worker::Run, worker.get(), &collector_);
  } catch (const std::system_error&) {
    // No thread to be had: the caller's does the scanning.
    std::string().swap(filling_);
    return;
  }
  worker_ = std::move(worker);
}

ConcurrentWordCollector::~ConcurrentWordCollector() {
  if (!worker_ || !worker_->thread.joinable()) return;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->abandoned = true;
    ++worker_->posted;
  }
  worker_->changed.notify_all();
  worker_->thread.join();
}

bool ConcurrentWordCollector::Add(std::string_view piece) {
  if (!worker_) return collector_.Add(piece);
  if (worker_->stopped) return false;
  if (piece.size() >= kSplitBytes) {
    if (const size_t split = SplitNearMiddle(piece); split != 0) return ScanInTwo(piece, split);
  }
  given_ += piece.size();
  while (!piece.empty()) {
    const size_t taken = std::min(piece.size(), kBlockBytes - filling_.size());
    filling_.append(piece.substr(0, taken));
    piece.remove_prefix(taken);
    if (filling_.size() == kBlockBytes && !HandOver()) return false;
  }
  return !worker_->stopped;
}

bool ConcurrentWordCollector::HandOver() {
  Worker& worker = *worker_;
  std::unique_lock lock(worker.mutex);
  worker.full.push_back(std::move(filling_));
  ++worker.posted;
  worker.changed.notify_all();
  // There are kBlocks blocks in all, and the worker gives back each one it
  // takes, so one comes back.
  worker.Await(lock, worker.done, [&] { return !worker.emptied.empty(); });
  filling_ = std::move(worker.emptied.back());
  worker.emptied.pop_back();
  return !worker.stopped;
}

bool ConcurrentWordCollector::ScanInTwo(std::string_view piece, size_t split) {
  Worker& worker = *worker_;
  WordCollector rest(max_length_, given_ + split);
  const bool handing_block = !filling_.empty();
  {
    std::lock_guard lock(worker.mutex);
    if (handing_block) worker.full.push_back(std::move(filling_));
    worker.lent = piece.substr(0, split);
    worker.lent_pending = true;
    ++worker.posted;
  }
  worker.changed.notify_all();
  std::exception_ptr thrown;
  bool rest_taken = false;
  try {
    rest_taken = rest.Add(piece.substr(split));
  } catch (...) {
    thrown = std::current_exception();
  }
  {
    // `piece` is the caller's only until this returns; once the worker is
    // done with it, it has nothing left to do, and collector_ is this
    // thread's again.
    std::unique_lock lock(worker.mutex);
    worker.Await(lock, worker.done, [&] { return !worker.lent_pending; });
    if (handing_block) {
      filling_ = std::move(worker.emptied.back());
      worker.emptied.pop_back();
    }
  }
  if (thrown) std::rethrow_exception(thrown);
  given_ += piece.size();
  if (worker.stopped) return false;
  if (!collector_.Append(std::move(rest))) {
    // The first part did not end where a token starts, after all: the rest
    // again, where it follows.
    rest_taken = collector_.Add(piece.substr(split));
  }
  if (!rest_taken) worker.stopped = true;
  return rest_taken;
}

Result<std::vector<std::string>> ConcurrentWordCollector::Finish() { return AllInOrder(FinishInGroups()); }

Result<WordGroups> ConcurrentWordCollector::FinishInGroups() {
  if (worker_) {
    Worker& worker = *worker_;
    {
      std::lock_guard lock(worker.mutex);
      if (!filling_.empty()) worker.full.push_back(std::move(filling_));
      worker.ended = true;
      ++worker.posted;
    }
    worker.changed.notify_all();
    worker.thread.join();
    if (worker.thrown) std::rethrow_exception(worker.thrown);
  }
  return collector_.FinishInGroups();
}

}  // namespace words
