// The word pipeline written step by step and as plainly as possible, for
// tests and the fuzzer to hold the fast single pass of Words() against. It
// shares nothing with that pass but the list of separators and ICU.
//
// Test-only: the program never links it.
#ifndef DOMAIN_NAMES_TESTING_WORDS_REFERENCE_H_
#define DOMAIN_NAMES_TESTING_WORDS_REFERENCE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "src/words/words.h"
#include "util/result.h"

namespace reference {

// The tokens of `text` between separators, in order, empty ones included:
// at each character, the separators are tried in their order and the first
// that matches is cut out. Fails if `text` is not well-formed UTF-8.
util::Result<std::vector<std::string>> Split(std::string_view text);

// The Unicode default full lower-case mapping of `token`.
// REQUIRES: well-formed UTF-8.
std::string LowerCase(std::string_view token);

// The number of code points in `text`. REQUIRES: well-formed UTF-8.
size_t CodePointLength(std::string_view text);

// Whether `token` is one or more characters whose Unicode numeric type is
// decimal or digit. REQUIRES: well-formed UTF-8.
bool IsNumber(std::string_view token);

// The distinct values of `tokens`, ascending in code-point order.
std::vector<std::string> DistinctInCodePointOrder(std::vector<std::string> tokens);

// `sorted` ordered by length with a stable sort, without the numbers.
std::vector<std::string> OrderByLength(std::vector<std::string> sorted);

// All the steps, one after another, then only the words of at most
// `max_length` code points. Fails if `document` is not well-formed UTF-8.
util::Result<std::vector<std::string>> Words(std::string_view document, size_t max_length = words::kAnyLength);

}  // namespace reference

#endif  // DOMAIN_NAMES_TESTING_WORDS_REFERENCE_H_
