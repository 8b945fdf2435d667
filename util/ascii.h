// Plain ASCII, for the word pass's fast paths: on such text ICU's default
// lower-case mapping is the letters A-Z to a-z and nothing else.
#ifndef DOMAIN_NAMES_UTIL_ASCII_H_
#define DOMAIN_NAMES_UTIL_ASCII_H_

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace util {

// The lower case of one ASCII byte; other bytes stay as they are.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` begins with `lower_prefix`, whatever the case of its
// ASCII letters.
// REQUIRES: `lower_prefix` has no upper-case letter.
constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view lower_prefix) {
  return text.size() >= lower_prefix.size() && std::equal(lower_prefix.begin(), lower_prefix.end(), text.begin(),
                                                          [](char a, char b) { return a == AsciiLower(b); });
}

// Whether every byte of `text` is below 0x80 (NUL included).
inline bool IsPlainAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

}  // namespace util

#endif  // DOMAIN_NAMES_UTIL_ASCII_H_
