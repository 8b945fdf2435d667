#include "src/press.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "src/concurrent_word_collector.h"
#include "src/fetch.h"
#include "src/words.h"

namespace {

std::string Megabytes(size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace

Names::Names(std::string keyword, std::optional<std::string> position, std::vector<std::string> words)
    : keyword_(std::move(keyword)), position_(std::move(position)), words_(std::move(words)) {}

size_t Names::lines() const {
  return position_ == kKeywordInFront || position_ == kKeywordBehind ? words_.size() : 0;
}

size_t Names::text_size() const {
  // Each line is the keyword, a word and a line feed. Sizes that do not fit
  // in a size_t are reported as SIZE_MAX, which is over any limit.
  size_t size = 0;
  if (__builtin_mul_overflow(keyword_.size() + 1, lines(), &size)) return SIZE_MAX;
  if (lines() == 0) return 0;
  for (const std::string& word : words_)
    if (__builtin_add_overflow(size, word.size(), &size)) return SIZE_MAX;
  return size;
}

Result<Names> MakeNames(const std::string& address, const PressInput& input, const HttpLimits& limits) {
  size_t limit = 0;
  const char* end = input.letter_count.data() + input.letter_count.size();
  const auto [stop, error] = std::from_chars(input.letter_count.data(), end, limit);
  if (error != std::errc() || stop != end)
    return Result<Names>::Fail("The letter count \"" + input.letter_count + "\" is not a whole number.");

  // The markup goes through the word pass as it is written out, so it is
  // never held whole, and the pass runs beside the serialiser; only words
  // within the limit are kept.
  ConcurrentWordCollector collector(limit);
  bool markup_refused = false;
  const Result<size_t> fetched = FetchSerialised(address, [&](std::string_view piece) {
    markup_refused = !collector.Add(piece);
    return !markup_refused;
  }, limits);
  // A refused piece stopped the fetch; the collector says why.
  if (!fetched.ok() && !markup_refused) return Result<Names>::Fail(fetched.error());
  Result<std::vector<std::string>> words = collector.Finish();
  if (!words.ok()) return Result<Names>::Fail(words.error());

  Names names(input.keyword, input.position, std::move(words.value()));
  const size_t size = names.text_size();
  if (size > kMaxNamesText)
    return Result<Names>::Fail("The names would be " + Megabytes(size) + " of text, more than the " +
                               Megabytes(kMaxNamesText) + " that a press writes at most; use a shorter keyword "
                               "or fewer letters.");
  return Result<Names>::Ok(std::move(names));
}
