// A libFuzzer target for the word pipeline. The first byte picks the letter
// limit; the rest is the document. The single pass of Words() must agree
// with the steps run one by one, and both with the UTF-8 check.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t limit = data[0] % 10 == 9 ? kAnyLength : data[0] % 10;
  const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);

  Result<std::vector<std::string>> words = Words(document, limit);
  Result<std::vector<std::string_view>> tokens = Split(document);
  if (words.ok() != DecodeUtf8(document).ok() || tokens.ok() != words.ok()) std::abort();
  if (!words.ok()) return 0;

  std::vector<std::string> lowered;
  for (std::string_view token : tokens.value()) lowered.push_back(LowerCase(token));
  std::vector<std::string> expected;
  for (std::string& word : OrderByLength(DistinctInCodePointOrder(std::move(lowered))))
    if (CodePointLength(word) <= limit) expected.push_back(std::move(word));
  if (words.value() != expected) std::abort();
  return 0;
}
