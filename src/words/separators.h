// The separators that cut the word list's markup into tokens. The word
// pass and its scanner both build on this list; nothing else defines them,
// and the scanner works its byte tables out from it at compile time.
#ifndef DOMAIN_NAMES_SRC_WORDS_SEPARATORS_H_
#define DOMAIN_NAMES_SRC_WORDS_SEPARATORS_H_

#include <array>
#include <string_view>

namespace words {

// The separators, in the order they are tried at each position of the text:
// the first that matches there is cut out, and the scan resumes behind it.
// So "; " is one separator, while ", " is two with an empty token between.
// Their number is the list's own; the pages that give it are checked
// against it (docs/stated_numbers_test.cc).
inline constexpr auto kSeparators =
    std::to_array<std::string_view>({" ", ",", "; ", "!", "?", "_", ":", "-", ".", "*", "\n", "'", "\"", "‘", "/",
                                     "”", "“", "%",  "’", "(", ")", "$", "&", "]", "—", ";",  "#", "[",  "<", ">"});

}  // namespace words

#endif  // DOMAIN_NAMES_SRC_WORDS_SEPARATORS_H_
