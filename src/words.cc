#include "src/words.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::array<bool, 128> MakeAsciiSeparators() {
  std::array<bool, 128> table{};
  for (char c : std::string_view(" ,!?_:-.*\n'\"/%()$&];#[<>")) table[static_cast<unsigned char>(c)] = true;
  return table;
}

// The one-byte separators; "; " is handled where ';' is found.
constexpr std::array<bool, 128> kAsciiSeparator = MakeAsciiSeparators();

// The separators outside ASCII: ‘ ’ “ ” and the em dash.
bool IsWideSeparator(UChar32 c) {
  return c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D ||
         c == 0x2014;
}

struct Token {
  std::string_view text;
  size_t code_points;
  bool ascii;
};

// Validates `text` as UTF-8 and calls `on_token` for every token between
// separators, in order. Returns -1, or the byte offset of the first
// ill-formed sequence (after which no token is reported).
template <typename OnToken>
int64_t ScanTokens(std::string_view text, OnToken&& on_token) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  int32_t i = 0;
  int32_t start = 0;
  size_t code_points = 0;
  bool ascii = true;
  while (i < n) {
    const uint8_t c = s[i];
    int32_t separator_at = i;
    if (c < 0x80) {
      if (!kAsciiSeparator[c]) {
        ++i;
        ++code_points;
        continue;
      }
      // "; " is one separator, tried before ";".
      i += (c == ';' && i + 1 < n && s[i + 1] == ' ') ? 2 : 1;
    } else {
      UChar32 cp;
      U8_NEXT(s, i, n, cp);
      if (cp < 0) return separator_at;
      if (!IsWideSeparator(cp)) {
        ++code_points;
        ascii = false;
        continue;
      }
    }
    on_token(Token{text.substr(start, separator_at - start), code_points, ascii});
    start = i;
    code_points = 0;
    ascii = true;
  }
  on_token(Token{text.substr(start), code_points, ascii});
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
  int64_t bad = ScanTokens(text, [&](const Token& t) { tokens.push_back(t.text); });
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

Result<std::vector<std::string>> Words(std::string_view document, size_t max_length) {
  using R = Result<std::vector<std::string>>;
  if (document.size() > kMaxText) return R::Fail(TooLarge(document.size()));

  struct Candidate {
    size_t length;
    std::string text;
  };
  std::vector<Candidate> kept;
  int64_t bad = ScanTokens(document, [&](const Token& t) {
    if (t.code_points > max_length) return;
    if (t.ascii) {
      if (IsAsciiNumber(t.text)) return;
      kept.push_back({t.code_points, AsciiLowerCase(t.text)});
      return;
    }
    std::string lower = LowerCase(t.text);
    size_t length = CodePointLength(lower);
    if (length > max_length || IsNumber(lower)) return;
    kept.push_back({length, std::move(lower)});
  });
  if (bad >= 0) return R::Fail(IllFormedAt(bad));

  // By length, then code-point order: the stable sort by length of the
  // code-point-ordered distinct words.
  std::sort(kept.begin(), kept.end(), [](const Candidate& a, const Candidate& b) {
    return a.length != b.length ? a.length < b.length : a.text < b.text;
  });
  std::vector<std::string> words;
  words.reserve(kept.size());
  for (Candidate& c : kept)
    if (words.empty() || words.back() != c.text) words.push_back(std::move(c.text));
  return R::Ok(std::move(words));
}
