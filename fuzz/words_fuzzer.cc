// A libFuzzer target for the word pipeline. The first byte picks the letter
// limit and where the document is cut in two; the rest is the document. The
// single pass of Words(), and a WordCollector given the two pieces, must
// agree with the plain step-by-step reference.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/words/words.h"
#include "testing/words_reference.h"

using util::Result;
using words::kAnyLength;
using words::WordCollector;
using words::Words;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t limit = data[0] % 10 == 9 ? kAnyLength : data[0] % 10;
  const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = document.empty() ? 0 : (data[0] * 7u) % (document.size() + 1);

  Result<std::vector<std::string>> words = Words(document, limit);
  Result<std::vector<std::string>> expected = reference::Words(document, limit);
  WordCollector collector(limit);
  collector.Add(document.substr(0, cut));
  collector.Add(document.substr(cut));
  Result<std::vector<std::string>> in_pieces = collector.Finish();

  if (words.ok() != expected.ok() || in_pieces.ok() != words.ok()) std::abort();
  if (!words.ok()) {
    if (in_pieces.error() != words.error()) std::abort();
    return 0;
  }
  if (words.value() != expected.value() || in_pieces.value() != words.value()) std::abort();
  return 0;
}
