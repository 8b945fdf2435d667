#include "src/words/words.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "src/words/packed_words.h"
#include "src/words/token_scanner.h"
#include "util/ascii.h"

using util::Result;

namespace words {

using token_scanner::ScanEnd;
using token_scanner::ScanTokens;
using token_scanner::Token;

namespace {

std::string IllFormedAt(uint64_t offset) {
  return "the word list is not valid UTF-8 (ill-formed byte sequence at byte " + std::to_string(offset) + ")";
}

// Pieces longer than this cannot be scanned with ICU's 32-bit offsets.
constexpr size_t kMaxPiece = INT32_MAX / 2;

// How much of a piece is copied to finish the token that the last one left
// unfinished: enough for any short word and the separators around it.
constexpr size_t kJoin = 256;

std::string TooLarge(size_t size) {
  return "the word list is too large to process (" + std::to_string(size) + " bytes)";
}

// The Unicode default full lower-case mapping of `token` (one character may
// become two). REQUIRES: `token` is well-formed UTF-8.
std::string LowerCase(std::string_view token) {
  std::string lower;
  icu::StringByteSink<std::string> sink(&lower, static_cast<int32_t>(token.size()));
  UErrorCode status = U_ZERO_ERROR;
  // "" is ICU's root locale: the default mapping, with no language's rules.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(token.data(), static_cast<int32_t>(token.size())), sink, nullptr,
                            status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("lower-casing a word failed: ") + u_errorName(status));
  return lower;
}

// The lower case of plain ASCII, which ICU's mapping gives too.
std::string AsciiLowerCase(std::string_view token) {
  std::string lower(token);
  std::transform(lower.begin(), lower.end(), lower.begin(), util::AsciiLower);
  return lower;
}

size_t CodePointLength(std::string_view text) {
  // Every code point has exactly one byte that is not a continuation byte.
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Whether `token` is one or more characters whose Unicode numeric type is
// decimal or digit. REQUIRES: well-formed UTF-8.
bool IsNumber(std::string_view token) {
  if (token.empty()) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(token.data());
  const auto n = static_cast<int32_t>(token.size());
  for (int32_t i = 0; i < n;) {
    UChar32 cp;
    U8_NEXT(s, i, n, cp);
    const int type = u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE);
    if (type != U_NT_DECIMAL && type != U_NT_DIGIT) return false;
  }
  return true;
}

bool IsAsciiNumber(std::string_view token) {
  return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A word that does not pack, with its length in code points.
struct Candidate {
  size_t length;
  std::string text;
  bool operator<(const Candidate& other) const {
    return length != other.length ? length < other.length : text < other.text;
  }
  bool operator==(const Candidate& other) const { return text == other.text; }
};

}  // namespace

struct WordCollector::State {
  explicit State(size_t max_length) : max_length(max_length) {}

  // Keeps the lower case of `token` if it is a word within the limit.
  // REQUIRES: `token` is within the limit before lower-casing, which never
  // shortens a token but may lengthen it; it lies in text that goes on to
  // `text_end`.
  void Keep(const Token& token, const char* text_end) {
    if (token.ascii() && token.text.size() <= kMaxPacked) {
      bool number;
      const Packed word = PackLowerCase(token.text, text_end, &number);
      if (!number) packed.insert(word);
      return;
    }
    KeepLong(token);
  }

  // Keep() for the tokens that do not pack as they stand. Apart, so that
  // the common case above costs only a few instructions.
  [[gnu::noinline]] void KeepLong(const Token& token) {
    if (token.ascii()) {
      if (!IsAsciiNumber(token.text)) KeepLower(AsciiLowerCase(token.text), token.code_points);
      return;
    }
    std::string lower = LowerCase(token.text);
    const size_t length = CodePointLength(lower);
    if (length > max_length || IsNumber(lower)) return;
    KeepLower(std::move(lower), length);
  }

  // A word lands in one list or the other by its lower-case form, so the
  // two lists never share a word.
  void KeepLower(std::string lower, size_t length) {
    if (lower.size() <= kMaxPacked && util::IsPlainAscii(lower)) {
      bool number;  // known to be false: numbers are not kept
      packed.insert(PackLowerCase(lower, &number));
    } else
      others.push_back({length, std::move(lower)});
  }

  // Scan() for a piece of any size, without copying more of it than its
  // first kJoin bytes: the unfinished end carried from the last piece is
  // joined with those alone, and whatever is then unfinished lies in the
  // piece itself, which is scanned on where it lies. Joining the whole
  // piece would copy every long one, as much again as the document.
  void ScanPiece(std::string_view piece) {
    if (!tail.empty() && piece.size() > kJoin) {
      const std::string_view head = piece.substr(0, kJoin);
      Scan(head, /*last=*/false);
      if (ill_formed_at >= 0) return;
      piece.remove_prefix(head.size());
      if (tail.size() <= head.size()) {
        // What is carried is the end of `head`: taken from the piece instead.
        piece = std::string_view(head.data() + head.size() - tail.size(), tail.size() + piece.size());
        tail.clear();
      }
    }
    Scan(piece, /*last=*/false);
  }

  // Scans the unfinished end of the text followed by `piece`; keeps the
  // tokens that end in it and the new unfinished end.
  void Scan(std::string_view piece, bool last) {
    std::string_view text = piece;
    if (!tail.empty()) {
      tail.append(piece);
      scratch.swap(tail);
      text = scratch;
    }
    const uint64_t text_offset = tail_offset;
    // The first token continues one that may already be too long.
    bool continues_long_token = tail_is_long;
    const ScanEnd end = ScanTokens(text, last, max_length, [&](const Token& token) {
      // The scanner leaves out most tokens longer than the limit; those it
      // reports cost only this test.
      if (!std::exchange(continues_long_token, false) && token.code_points <= max_length)
        Keep(token, text.data() + text.size());
    });
    if (end.ill_formed_at >= 0) {
      ill_formed_at = static_cast<int64_t>(text_offset) + end.ill_formed_at;
      return;
    }
    // A token longer than the limit will never be kept: of it, only the
    // bytes still to be decided are carried on.
    tail_is_long = continues_long_token || end.token_code_points > max_length;
    const size_t carried_from = tail_is_long ? end.undecided : end.token_start;
    tail.assign(text.substr(carried_from));
    tail_offset = text_offset + carried_from;
  }

  const size_t max_length;
  PackedSet packed;
  std::vector<Candidate> others;
  std::string tail;     // the text not yet scanned to an end
  std::string scratch;  // where the tail and the next piece are joined
  uint64_t tail_offset = 0;
  bool tail_is_long = false;
  int64_t ill_formed_at = -1;
  bool too_large = false;
  uint64_t start = 0;  // the offset of the first byte given
  uint64_t size = 0;   // the offset after the last
};

WordCollector::WordCollector(size_t max_length) : state_(std::make_unique<State>(max_length)) {}

WordCollector::WordCollector(size_t max_length, uint64_t offset) : WordCollector(max_length) {
  state_->start = state_->tail_offset = state_->size = offset;
}

bool WordCollector::Append(WordCollector&& next) {
  State& s = *state_;
  State& n = *next.state_;
  if (s.ill_formed_at >= 0 || s.too_large) return true;
  if (n.start != s.size || s.tail_offset != s.size || !s.tail.empty() || s.tail_is_long) return false;
  s.packed.Merge(n.packed);
  s.others.insert(s.others.end(), std::make_move_iterator(n.others.begin()), std::make_move_iterator(n.others.end()));
  s.tail = std::move(n.tail);
  s.tail_offset = n.tail_offset;
  s.tail_is_long = n.tail_is_long;
  s.ill_formed_at = n.ill_formed_at;
  s.too_large = n.too_large;
  s.size = n.size;
  return true;
}

WordCollector::~WordCollector() = default;

bool WordCollector::Add(std::string_view piece) {
  State& s = *state_;
  if (s.ill_formed_at >= 0 || s.too_large) return false;
  s.size += piece.size();
  if (piece.size() > kMaxPiece || s.tail.size() > kMaxPiece) {
    s.too_large = true;
    return false;
  }
  s.ScanPiece(piece);
  return s.ill_formed_at < 0;
}

Result<WordGroups> WordCollector::FinishInGroups() {
  using Finished = Result<WordGroups>;
  State& state = *state_;
  if (state.too_large) return Finished::Fail(TooLarge(state.size));
  if (state.ill_formed_at < 0) state.Scan("", /*last=*/true);
  if (state.ill_formed_at >= 0) return Finished::Fail(IllFormedAt(static_cast<uint64_t>(state.ill_formed_at)));

  // The packed words of each length and first byte, and the others of the
  // same, in one group: the longest words are written first, and a group
  // is put in order whole before any of its words is written. The
  // others are few, and put in order here.
  std::vector<Candidate>& others = state.others;
  std::sort(others.begin(), others.end());
  others.erase(std::unique(others.begin(), others.end()), others.end());
  std::vector<std::vector<Packed>> packed = state.packed.TakeByBucket();
  using Key = std::pair<size_t, uint8_t>;  // the length, and the first byte
  auto other_key = [](const Candidate& other) { return Key(other.length, static_cast<uint8_t>(other.text[0])); };
  WordGroups groups;
  size_t bucket = 0;
  auto next_other = others.begin();
  for (;;) {
    while (bucket < packed.size() && packed[bucket].empty()) ++bucket;
    const bool packed_left = bucket < packed.size();
    if (!packed_left && next_other == others.end()) break;
    const Key packed_key(bucket >> 8, static_cast<uint8_t>(bucket));
    Key key = packed_left ? packed_key : other_key(*next_other);
    if (next_other != others.end()) key = std::min(key, other_key(*next_other));
    WordGroups::Group group;
    group.length = key.first;
    if (packed_left && key == packed_key) group.packed = std::move(packed[bucket++]);
    for (; next_other != others.end() && other_key(*next_other) == key; ++next_other)
      group.others.push_back(std::move(next_other->text));
    groups.groups_.push_back(std::move(group));
  }
  return Finished::Ok(std::move(groups));
}

Result<std::vector<std::string>> WordCollector::Finish() { return AllInOrder(FinishInGroups()); }

Result<std::vector<std::string>> AllInOrder(Result<WordGroups> groups) {
  if (!groups.ok()) return Result<std::vector<std::string>>::Fail(groups.error());
  return Result<std::vector<std::string>>::Ok(groups.value().TakeAll());
}

size_t WordGroups::most_words() const {
  size_t words = 0;
  for (const Group& group : groups_) words += group.packed.size() + group.others.size();
  return words;
}

size_t WordGroups::most_bytes() const {
  size_t bytes = 0;
  for (const Group& group : groups_) {
    bytes += group.packed.size() * group.length;
    for (const std::string& other : group.others) bytes += other.size();
  }
  return bytes;
}

std::vector<std::string> WordGroups::Take(size_t k) {
  Group& group = groups_[k];
  // Only these two allocate; until both are done the group is as it was
  // (sorting it again does no harm).
  SortDistinct(&group.packed);
  std::vector<std::string> words;
  words.reserve(group.packed.size() + group.others.size());
  // Both lists in code-point order, merged. Packed words fit in a
  // std::string's own bytes: making them allocates nothing.
  auto next_other = group.others.begin();
  for (Packed packed : group.packed) {
    std::string word = Unpack(packed);
    for (; next_other != group.others.end() && *next_other < word; ++next_other)
      words.push_back(std::move(*next_other));
    words.push_back(std::move(word));
  }
  for (; next_other != group.others.end(); ++next_other) words.push_back(std::move(*next_other));
  group = Group();
  return words;
}

std::vector<std::string> WordGroups::TakeAll() {
  std::vector<std::vector<std::string>> taken;
  size_t count = 0;
  for (size_t k = 0; k < groups_.size(); ++k) count += taken.emplace_back(Take(k)).size();
  std::vector<std::string> words;
  words.reserve(count);
  for (std::vector<std::string>& group : taken)
    words.insert(words.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
  return words;
}

Result<std::vector<std::string>> Words(std::string_view document, size_t max_length) {
  WordCollector collector(max_length);
  collector.Add(document);
  return collector.Finish();
}

}  // namespace words
