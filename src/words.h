// The word pipeline: from the serialised word-list document to the words a
// press writes, in the order it writes them.
//
//   decode (strict UTF-8) -> split on the separators -> lower-case ->
//   distinct, in code-point order -> by length, numbers dropped
//
// Pure functions over strings: no toolkit, no network, no state. Each step
// is available on its own; Words() runs them all in one pass over the text.
// Texts are UTF-8 throughout, and a length is a count of code points.
#ifndef DOMAIN_NAMES_WORDS_H_
#define DOMAIN_NAMES_WORDS_H_

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "src/result.h"

// No limit on the length of the words Words() keeps.
inline constexpr size_t kAnyLength = std::numeric_limits<size_t>::max();

// Checks that `bytes` is well-formed UTF-8 and returns them as text. Fails
// naming the byte offset of the first ill-formed sequence.
Result<std::string_view> DecodeUtf8(std::string_view bytes);

// Cuts `text` into the tokens between separators, in order, empty tokens
// included: n separators give n + 1 tokens. The separators are blank, comma,
// "; " (one separator), ! ? _ : - . * line feed ' " ‘ / ” “ % ’ ( ) $ & ] —
// ; # [ < and >. Fails if `text` is not well-formed UTF-8, naming the byte
// offset of the first ill-formed sequence. The tokens point into `text`.
Result<std::vector<std::string_view>> Split(std::string_view text);

// The Unicode default full lower-case mapping of `token` (one character may
// become two). REQUIRES: `token` is well-formed UTF-8.
std::string LowerCase(std::string_view token);

// The number of code points in `text`. REQUIRES: well-formed UTF-8.
size_t CodePointLength(std::string_view text);

// Whether `token` is one or more characters whose Unicode numeric type is
// decimal or digit (any script's 0-9, superscripts; not fractions).
// REQUIRES: well-formed UTF-8.
bool IsNumber(std::string_view token);

// The distinct values of `tokens`, ascending in code-point order; a text
// sorts before every longer text that begins with it.
std::vector<std::string> DistinctInCodePointOrder(std::vector<std::string> tokens);

// `sorted` ordered by length with a stable sort, without the numbers.
// REQUIRES: `sorted` is in code-point order, as DistinctInCodePointOrder
// leaves it, so that words of one length stay in that order.
std::vector<std::string> OrderByLength(std::vector<std::string> sorted);

// All steps at once: the words of the serialised `document` in the order a
// press writes them, keeping only words of at most `max_length` code points.
// Since lower-casing never shortens a token, longer tokens are skipped
// before any work on them; the words kept are exactly the leading part of
// the full order. Fails if `document` is not well-formed UTF-8.
Result<std::vector<std::string>> Words(std::string_view document,
                                       size_t max_length = kAnyLength);

#endif  // DOMAIN_NAMES_WORDS_H_
