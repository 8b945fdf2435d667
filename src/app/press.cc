#include "src/app/press.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "src/markup/fetch.h"
#include "src/words/concurrent_word_collector.h"
#include "src/words/words.h"

using util::Result;

namespace app {

namespace {

// `bytes` in MiB, to a tenth, such as "64.0 MiB".
std::string Mebibytes(size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

// The bytes of `lines` lines of a keyword of `keyword_size` bytes joined to
// words of `word_bytes` bytes in all, each with a line feed; SIZE_MAX,
// which is over any limit, where that does not fit in a size_t.
size_t LinesSize(size_t lines, size_t keyword_size, size_t word_bytes) {
  size_t size = 0;
  if (__builtin_mul_overflow(keyword_size + 1, lines, &size) || __builtin_add_overflow(size, word_bytes, &size))
    return SIZE_MAX;
  return size;
}

}  // namespace

Names::Names(std::string keyword, std::optional<std::string> position, words::WordGroups words)
    : keyword_(std::move(keyword)), position_(std::move(position)) {
  if (position_ == kKeywordInFront || position_ == kKeywordBehind)
    words_ = std::make_unique<words::ConcurrentWordOrder>(std::move(words));
}

size_t Names::lines() const {
  size_t lines = 0;
  if (words_)
    for (size_t k = 0; k < words_->size(); ++k) lines += words_->Group(k).size();
  return lines;
}

size_t Names::text_size() const {
  size_t word_bytes = 0;
  if (words_)
    for (size_t k = 0; k < words_->size(); ++k)
      for (const std::string& word : words_->Group(k)) word_bytes += word.size();
  return LinesSize(lines(), keyword_.size(), word_bytes);
}

size_t Names::most_text_size() const {
  return words_ ? LinesSize(words_->most_words(), keyword_.size(), words_->most_bytes()) : 0;
}

namespace {

// MakeNames(), but out of memory throws std::bad_alloc.
Result<Names> MakeNamesOrThrow(const std::string& address, const PressInput& input, const http::HttpLimits& limits) {
  size_t limit = 0;
  const char* end = input.letter_count.data() + input.letter_count.size();
  const auto [stop, error] = std::from_chars(input.letter_count.data(), end, limit);
  if (error != std::errc() || stop != end)
    return Result<Names>::Fail("The letter count \"" + input.letter_count + "\" is not a whole number.");

  // The markup goes through the word pass as it is written out, so it is
  // never held whole, and the pass runs beside the serialiser; only words
  // within the limit are kept.
  words::ConcurrentWordCollector collector(limit);
  bool markup_refused = false;
  const Result<size_t> fetched = markup::FetchSerialised(
      address,
      [&](std::string_view piece) {
        markup_refused = !collector.Add(piece);
        return !markup_refused;
      },
      limits);
  // A refused piece stopped the fetch; the collector says why.
  if (!fetched.ok() && !markup_refused) return Result<Names>::Fail(fetched.error());
  Result<words::WordGroups> words = collector.FinishInGroups();
  if (!words.ok()) return Result<Names>::Fail(words.error());

  // The words are counted exactly only where a bound known at once is over
  // the limit; counting them puts them all in order first.
  Names names(input.keyword, input.position, std::move(words.value()));
  const size_t size = names.most_text_size() > kMaxNamesText ? names.text_size() : 0;
  if (size > kMaxNamesText)
    return Result<Names>::Fail("The names would be " + Mebibytes(size) + " of text, more than the " +
                               Mebibytes(kMaxNamesText) +
                               " that a press writes at most; use a shorter keyword "
                               "or fewer letters.");
  return Result<Names>::Ok(std::move(names));
}

}  // namespace

Result<Names> MakeNames(const std::string& address, const PressInput& input, const http::HttpLimits& limits) {
  try {
    return MakeNamesOrThrow(address, input, limits);
  } catch (const std::bad_alloc&) {
    // Anywhere in the fetch, the word pass or the ordering of the longest
    // words: no part of a list passes for the whole.
    return Result<Names>::Fail("Could not make the names from the word list at " + address +
                               ": the program ran out of memory.");
  }
}

}  // namespace app
