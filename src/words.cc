#include "src/words.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace {

// What a byte is to the scanner.
enum ByteClass : uint8_t { kWordByte, kSeparatorByte, kBeyondAscii };

constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> table{};
  for (char c : std::string_view(" ,!?_:-.*\n'\"/%()$&];#[<>"))
    table[static_cast<unsigned char>(c)] = kSeparatorByte;
  for (int b = 0x80; b < 0x100; ++b) table[b] = kBeyondAscii;
  return table;
}

// The one-byte separators; "; " is handled where ';' is found.
constexpr std::array<ByteClass, 256> kByteClass = MakeByteClasses();

// One bit for each of the `count` bytes at `s` that is a separator or not
// ASCII (where the scanner has work to do). Most bytes are ASCII inside a
// word, so this is where the time goes: it looks at 16 bytes at a time.
// REQUIRES: count <= 64.
uint64_t SpecialBytes(const uint8_t* s, int32_t count) {
  uint64_t mask = 0;
  int32_t k = 0;
#ifdef __SSE2__
  const __m128i high_nibble = _mm_set1_epi8(static_cast<char>(0xF0));
  for (; k + 16 <= count; k += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    const __m128i row = _mm_and_si128(b, high_nibble);
    auto eq = [&](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
    // 0x20-0x2F but '+'; ':' ';' '<' '>' '?'; line feed, '[' ']' '_'.
    __m128i special = _mm_andnot_si128(eq('+'), _mm_cmpeq_epi8(row, _mm_set1_epi8(0x20)));
    special = _mm_or_si128(
        special, _mm_andnot_si128(eq('='), _mm_and_si128(_mm_cmpeq_epi8(row, _mm_set1_epi8(0x30)),
                                                         _mm_cmpgt_epi8(b, _mm_set1_epi8(0x39)))));
    special = _mm_or_si128(special, _mm_or_si128(_mm_or_si128(eq('\n'), eq('[')), _mm_or_si128(eq(']'), eq('_'))));
    // Bytes beyond ASCII have their top bit set already.
    const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(special, b)));
    mask |= static_cast<uint64_t>(bits) << k;
  }
#endif
  for (; k < count; ++k)
    if (kByteClass[s[k]] != kWordByte) mask |= uint64_t{1} << k;
  return mask;
}

// The separators outside ASCII: ‘ ’ “ ” and the em dash.
bool IsWideSeparator(UChar32 c) {
  return c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D ||
         c == 0x2014;
}

struct Token {
  std::string_view text;
  size_t code_points;
  bool ascii() const { return code_points == text.size(); }
};

// Validates `text` as UTF-8 and calls `on_token` for every token between
// separators, in order, that has at most `max_length` code points. Returns
// -1, or the byte offset of the first ill-formed sequence (after which no
// token is reported).
template <typename OnToken>
int64_t ScanTokens(std::string_view text, size_t max_length, OnToken&& on_token) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;  // where the scan resumes; bytes before it are done
  int32_t start = 0;
  // Bytes of the current token that are not the first of their character.
  size_t trailing = 0;
  for (int32_t block = 0; block < n; block += 64) {
    for (uint64_t mask = SpecialBytes(s + block, std::min(64, n - block)); mask != 0; mask &= mask - 1) {
      const int32_t at = block + __builtin_ctzll(mask);
      if (at < i) continue;  // inside a character or separator already read
      i = at;
      if (kByteClass[s[i]] == kSeparatorByte) {
        // "; " is one separator, tried before ";".
        i += (s[i] == ';' && i + 1 < n && s[i + 1] == ' ') ? 2 : 1;
      } else {
        UChar32 cp;
        U8_NEXT(s, i, n, cp);
        if (cp < 0) return at;
        if (!IsWideSeparator(cp)) {
          trailing += static_cast<size_t>(i - at - 1);
          continue;
        }
      }
      const size_t bytes = static_cast<size_t>(at - start);
      if (bytes - trailing <= max_length) on_token(Token{text.substr(start, bytes), bytes - trailing});
      start = i;
      trailing = 0;
    }
  }
  const size_t bytes = static_cast<size_t>(n - start);
  if (bytes - trailing <= max_length) on_token(Token{text.substr(start), bytes - trailing});
  return -1;
}

std::string IllFormedAt(int64_t offset) {
  return "the word list is not valid UTF-8 (ill-formed byte sequence at byte " +
         std::to_string(offset) + ")";
}

// Texts longer than this cannot be scanned with ICU's 32-bit offsets.
constexpr size_t kMaxText = INT32_MAX;

std::string TooLarge(size_t size) {
  return "the word list is too large to process (" + std::to_string(size) +
         " bytes)";
}

// The lower case of plain ASCII, which ICU's mapping gives too.
std::string AsciiLowerCase(std::string_view token) {
  std::string lower(token);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool IsAsciiNumber(std::string_view token) {
  return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

}  // namespace

Result<std::string_view> DecodeUtf8(std::string_view bytes) {
  if (bytes.size() > kMaxText) return Result<std::string_view>::Fail(TooLarge(bytes.size()));
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto n = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const int32_t at = i;
    UChar32 cp;
    U8_NEXT(s, i, n, cp);
    if (cp < 0) return Result<std::string_view>::Fail(IllFormedAt(at));
  }
  return Result<std::string_view>::Ok(bytes);
}

Result<std::vector<std::string_view>> Split(std::string_view text) {
  if (text.size() > kMaxText) return Result<std::vector<std::string_view>>::Fail(TooLarge(text.size()));
  std::vector<std::string_view> tokens;
  int64_t bad = ScanTokens(text, kAnyLength, [&](const Token& t) { tokens.push_back(t.text); });
  if (bad >= 0) return Result<std::vector<std::string_view>>::Fail(IllFormedAt(bad));
  return Result<std::vector<std::string_view>>::Ok(std::move(tokens));
}

std::string LowerCase(std::string_view token) {
  std::string lower;
  icu::StringByteSink<std::string> sink(&lower, static_cast<int32_t>(token.size()));
  UErrorCode status = U_ZERO_ERROR;
  // "" is ICU's root locale: the default mapping, with no language's rules.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(token.data(), static_cast<int32_t>(token.size())), sink,
                            nullptr, status);
  if (U_FAILURE(status))
    throw std::runtime_error(std::string("lower-casing a word failed: ") +
                             u_errorName(status));
  return lower;
}

size_t CodePointLength(std::string_view text) {
  // Every code point has exactly one byte that is not a continuation byte.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  }));
}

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

std::vector<std::string> DistinctInCodePointOrder(std::vector<std::string> tokens) {
  // Byte order of UTF-8 is code-point order, and std::string compares bytes
  // as unsigned.
  std::sort(tokens.begin(), tokens.end());
  tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
  return tokens;
}

std::vector<std::string> OrderByLength(std::vector<std::string> sorted) {
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return CodePointLength(a) < CodePointLength(b);
  });
  std::erase_if(sorted, [](const std::string& w) { return IsNumber(w); });
  return sorted;
}

namespace {

// A plain-ASCII word of at most 7 bytes packed into one number whose order
// is the order of words: its length in the top byte, then its bytes.
using Packed = uint64_t;
constexpr size_t kMaxPacked = 7;

// REQUIRES: `word` is plain ASCII of at most kMaxPacked bytes.
Packed Pack(std::string_view word) {
  Packed packed = static_cast<Packed>(word.size()) << 56;
  for (size_t k = 0; k < word.size(); ++k)
    packed |= static_cast<Packed>(static_cast<uint8_t>(word[k])) << (8 * (6 - k));
  return packed;
}

// Pack() of the lower case of `word`; sets *number to whether `word` is
// made only of digits. REQUIRES: `word` is plain ASCII of at most
// kMaxPacked bytes.
Packed PackLowerCase(std::string_view word, bool* number) {
  Packed packed = static_cast<Packed>(word.size()) << 56;
  bool digits = !word.empty();
  for (size_t k = 0; k < word.size(); ++k) {
    uint8_t c = static_cast<uint8_t>(word[k]);
    digits = digits && c >= '0' && c <= '9';
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    packed |= static_cast<Packed>(c) << (8 * (6 - k));
  }
  *number = digits;
  return packed;
}

std::string Unpack(Packed packed) {
  std::string word(static_cast<size_t>(packed >> 56), '\0');
  for (size_t k = 0; k < word.size(); ++k)
    word[k] = static_cast<char>((packed >> (8 * (6 - k))) & 0xFF);
  return word;
}

bool IsPlainAscii(std::string_view word) {
  return std::all_of(word.begin(), word.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// Sorts packed words a byte at a time from the lowest, skipping the bytes
// in which all of them agree.
void RadixSort(std::vector<Packed>* words) {
  std::vector<Packed> scratch(words->size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t count[257] = {};
    for (Packed word : *words) ++count[((word >> shift) & 0xFF) + 1];
    if (count[((words->front() >> shift) & 0xFF) + 1] == words->size()) continue;
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (Packed word : *words) scratch[count[(word >> shift) & 0xFF]++] = word;
    words->swap(scratch);
  }
}

// A set of packed words: open addressing over a power-of-two table. Most
// short tokens repeat, so keeping each once before sorting pays.
class PackedSet {
 public:
  void insert(Packed word) {
    if (word == 0) {  // the empty word; 0 also marks a free slot
      has_empty_ = true;
      return;
    }
    // The same few words ("s" of every "'s") come again and again; a small
    // table of recent words answers them without touching the big one.
    const uint64_t hash = word * 0x9E3779B97F4A7C15ull;
    Packed& recent = recent_[hash & (kRecent - 1)];
    if (recent == word) return;
    recent = word;
    if (4 * (size_ + 1) > 3 * slots_.size()) Grow();
    size_t at = static_cast<size_t>(hash >> shift_);
    while (slots_[at] != 0 && slots_[at] != word) at = (at + 1) & (slots_.size() - 1);
    if (slots_[at] == 0) {
      slots_[at] = word;
      ++size_;
    }
  }

  // The words, ascending.
  std::vector<Packed> Sorted() const {
    std::vector<Packed> words;
    words.reserve(size_ + 1);
    if (has_empty_) words.push_back(0);
    for (Packed word : slots_)
      if (word != 0) words.push_back(word);
    if (!words.empty()) RadixSort(&words);
    return words;
  }

 private:
  void Grow() {
    std::vector<Packed> old(std::max<size_t>(1u << 12, slots_.size() * 2));
    old.swap(slots_);
    shift_ = 64 - __builtin_ctzll(slots_.size());
    size_ = 0;
    recent_.fill(0);
    for (Packed word : old)
      if (word != 0) insert(word);
  }

  static constexpr size_t kRecent = 256;
  std::array<Packed, kRecent> recent_{};
  std::vector<Packed> slots_;
  int shift_ = 64;
  size_t size_ = 0;
  bool has_empty_ = false;
};

// A word that does not pack, with its length in code points.
struct Candidate {
  size_t length;
  std::string text;
  bool operator<(const Candidate& other) const {
    return length != other.length ? length < other.length : text < other.text;
  }
  bool operator==(const Candidate& other) const { return text == other.text; }
};

void SortDistinct(std::vector<Candidate>* items) {
  std::sort(items->begin(), items->end());
  items->erase(std::unique(items->begin(), items->end()), items->end());
}

}  // namespace

Result<std::vector<std::string>> Words(std::string_view document, size_t max_length) {
  using R = Result<std::vector<std::string>>;
  if (document.size() > kMaxText) return R::Fail(TooLarge(document.size()));

  // Short ASCII words, by far the most, go as numbers; the rest as texts.
  // A word lands in one list or the other by its lower-case form, so the
  // two lists never share a word.
  PackedSet packed_set;
  std::vector<Candidate> others;
  auto keep = [&](std::string lower, size_t length) {
    if (lower.size() <= kMaxPacked && IsPlainAscii(lower))
      packed_set.insert(Pack(lower));
    else
      others.push_back({length, std::move(lower)});
  };
  // Lower-casing never shortens a token: a token too long now stays so.
  int64_t bad = ScanTokens(document, max_length, [&](const Token& t) {
    if (t.ascii() && t.text.size() <= kMaxPacked) {
      bool number;
      const Packed word = PackLowerCase(t.text, &number);
      if (!number) packed_set.insert(word);
      return;
    }
    if (t.ascii()) {
      if (!IsAsciiNumber(t.text)) keep(AsciiLowerCase(t.text), t.code_points);
      return;
    }
    std::string lower = LowerCase(t.text);
    const size_t length = CodePointLength(lower);
    if (length > max_length || IsNumber(lower)) return;
    keep(std::move(lower), length);
  });
  if (bad >= 0) return R::Fail(IllFormedAt(bad));

  // By length, then code-point order, which is what the stable sort by
  // length of the code-point-ordered distinct words gives.
  const std::vector<Packed> packed = packed_set.Sorted();
  SortDistinct(&others);
  std::vector<std::string> words;
  words.reserve(packed.size() + others.size());
  auto p = packed.begin();
  auto o = others.begin();
  while (p != packed.end() || o != others.end()) {
    const bool take_packed =
        o == others.end() ||
        (p != packed.end() && (static_cast<size_t>(*p >> 56) < o->length ||
                               (static_cast<size_t>(*p >> 56) == o->length && Unpack(*p) < o->text)));
    if (take_packed)
      words.push_back(Unpack(*p++));
    else
      words.push_back(std::move((o++)->text));
  }
  return R::Ok(std::move(words));
}
