/*
 * Turns a document into its distinct lower-case words, shortest first, by running plain steps one
 * after another. Words() drives them: Split cuts the text, LowerCase maps each token,
 * DistinctInCodePointOrder removes repeats, OrderByLength sorts and drops numbers, and a last loop
 * applies the length limit. Only Split checks the encoding; the later steps decode by lead byte
 * alone and rely on that check.
 */
#include "testing/words_reference.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <map>
#include <stdexcept>

using util::Result;

namespace reference {

namespace {

bool IsWellFormedUtf8(std::string_view text) {
  // ICU's own converter, rather than the macros the fast pass uses.
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  // With no buffer to write to, well-formed text ends in an overflow status, or in the
  // not-terminated warning when empty. Both mean the whole input converted; malformed bytes give a
  // different error.
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

// The number of bytes of the character that starts with `lead`.
size_t CharacterBytes(unsigned char lead) {
  // Meaningful only for a lead byte: a continuation byte such as 0xA9 would count as 2.
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The code points of well-formed UTF-8 `text`.
std::u32string CodePoints(std::string_view text) {
  std::u32string points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t bytes = CharacterBytes(lead);
    // The shift leaves the lead byte's payload bits. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 gives U+00E9.
    char32_t cp = bytes == 1 ? lead : lead & (0x7F >> bytes);
    for (size_t k = 1; k < bytes; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(cp);
    i += bytes;
  }
  return points;
}

}  // namespace

Result<std::vector<std::string>> Split(std::string_view text) {
  if (!IsWellFormedUtf8(text)) return Result<std::vector<std::string>>::Fail("not well-formed UTF-8");
  // Starting with one empty token makes n separators yield n + 1 tokens, so empty text yields a
  // single empty one.
  std::vector<std::string> tokens(1);
  for (size_t i = 0; i < text.size();) {
    const auto separator = std::find_if(words::kSeparators.begin(), words::kSeparators.end(),
                                        [&](std::string_view s) { return text.substr(i).starts_with(s); });
    if (separator != words::kSeparators.end()) {
      tokens.emplace_back();
      i += separator->size();
    } else {
      // Copying a whole character keeps the next separator search on a character boundary.
      const size_t bytes = CharacterBytes(static_cast<unsigned char>(text[i]));
      tokens.back() += text.substr(i, bytes);
      i += bytes;
    }
  }
  return Result<std::vector<std::string>>::Ok(std::move(tokens));
}

std::string LowerCase(std::string_view token) {
  std::string lower;
  icu::StringByteSink<std::string> sink(&lower);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(token.data(), static_cast<int32_t>(token.size())), sink, nullptr,
                            status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  return lower;
}

size_t CodePointLength(std::string_view text) { return CodePoints(text).size(); }

bool IsNumber(std::string_view token) {
  const std::u32string points = CodePoints(token);
  // all_of is true for an empty range, so without the first test an empty token would count as a
  // number and OrderByLength would drop it.
  return !points.empty() && std::all_of(points.begin(), points.end(), [](char32_t cp) {
    const int type = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE);
    return type == U_NT_DECIMAL || type == U_NT_DIGIT;
  });
}

std::vector<std::string> DistinctInCodePointOrder(std::vector<std::string> tokens) {
  // Ordered by their code points, not by their bytes.
  std::map<std::u32string, std::string> distinct;
  // The key is computed before emplace moves the string; a repeated key leaves the first entry in
  // place.
  for (std::string& token : tokens) distinct.emplace(CodePoints(token), std::move(token));
  std::vector<std::string> sorted;
  for (auto& [points, token] : distinct) sorted.push_back(std::move(token));
  return sorted;
}

std::vector<std::string> OrderByLength(std::vector<std::string> sorted) {
  // Stability keeps code-point order among equal lengths: a, ab, b becomes a, b, ab.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return CodePointLength(a) < CodePointLength(b); });
  std::erase_if(sorted, [](const std::string& w) { return IsNumber(w); });
  return sorted;
}

Result<std::vector<std::string>> Words(std::string_view document, size_t max_length) {
  Result<std::vector<std::string>> tokens = Split(document);
  if (!tokens.ok()) return tokens;
  std::vector<std::string> lowered;
  // Lowering comes before removing repeats, so tokens differing only in case merge.
  for (const std::string& token : tokens.value()) lowered.push_back(LowerCase(token));
  std::vector<std::string> words;
  for (std::string& word : OrderByLength(DistinctInCodePointOrder(std::move(lowered))))
    if (CodePointLength(word) <= max_length) words.push_back(std::move(word));
  return Result<std::vector<std::string>>::Ok(std::move(words));
}

}  // namespace reference
