// The word pass beside whatever writes the document: a WordCollector whose
// scanning runs on a second thread of its own, so that the serialiser goes
// on writing the next pieces while the words of the last ones are found.
//
// Short pieces are copied into a few blocks of fixed size that the two
// threads pass back and forth, so it holds at most kBlocks * kBlockBytes
// beyond what a WordCollector holds. A long piece is not copied: the two
// threads scan one part each where it lies, and the caller's waits for the
// other before it returns. Where the process may run on one CPU only, or no
// thread can be made, it scans on the caller's thread as a WordCollector
// does, and holds no blocks. Its words and its errors are a WordCollector's,
// except that it takes a single piece of over 1 GB, which a WordCollector
// refuses as too large, since it never scans that much at once.
//
// Owns its thread: the destructor ends it, whatever the pass had reached.
// It is for one caller's thread at a time.
#ifndef DOMAIN_NAMES_SRC_WORDS_CONCURRENT_WORD_COLLECTOR_H_
#define DOMAIN_NAMES_SRC_WORDS_CONCURRENT_WORD_COLLECTOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/words/words.h"
#include "util/result.h"

namespace words {

class ConcurrentWordCollector {
 public:
  // The blocks short pieces are copied into, and how many there are.
  static constexpr size_t kBlockBytes = size_t{32} << 10;
  static constexpr size_t kBlocks = 3;
  // Pieces from this long on are scanned in two parts, one on each thread.
  static constexpr size_t kSplitBytes = size_t{512} << 10;

  explicit ConcurrentWordCollector(size_t max_length = kAnyLength);
  ~ConcurrentWordCollector();
  ConcurrentWordCollector(const ConcurrentWordCollector&) = delete;
  ConcurrentWordCollector& operator=(const ConcurrentWordCollector&) = delete;

  // Takes the next piece of the document, and waits only while every block
  // is full or the other thread scans part of this piece. Returns false
  // once the document is known not to be well-formed UTF-8, or the
  // scanning failed; later pieces are then ignored. That is known at the
  // latest kBlocks blocks after the one at fault, or else at Finish().
  // Throws what scanning on this thread threw. REQUIRES: Finish() has not
  // been called.
  bool Add(std::string_view piece);

  // The words of all the pieces, as WordCollector::Finish() gives them.
  // Throws what the scanning threw (std::bad_alloc, or a failure of ICU's).
  // REQUIRES: called once.
  util::Result<std::vector<std::string>> Finish();

  // Finish(), with the words grouped by length and not yet in order, as
  // WordCollector::FinishInGroups() gives them. REQUIRES: called once, and
  // Finish() not called.
  util::Result<WordGroups> FinishInGroups();

 private:
  struct Worker;

  // Hands the filled block to the worker and takes an empty one, waiting
  // for one if need be; false if the scanning has stopped.
  bool HandOver();

  // Scans `piece` up to `split` on the worker, and the rest on this thread;
  // false if the scanning has stopped.
  bool ScanInTwo(std::string_view piece, size_t split);

  const size_t max_length_;
  WordCollector collector_;  // the worker's alone while it has work
  std::unique_ptr<Worker> worker_;
  std::string filling_;  // the block the caller is filling
  uint64_t given_ = 0;   // the bytes of all the pieces so far
};

}  // namespace words

#endif  // DOMAIN_NAMES_SRC_WORDS_CONCURRENT_WORD_COLLECTOR_H_
