// For tests: what libxml2 itself makes of a document, so that expectations
// follow the library in use rather than one version's markup.
//
// Test-only: the program never links it.
#ifndef DOMAIN_NAMES_TESTING_LIBRARY_MARKUP_H_
#define DOMAIN_NAMES_TESTING_LIBRARY_MARKUP_H_

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// `body` read as a stream by libxml2's HTML parser with default settings
// (and `encoding`, if given) and serialised by htmlDocDumpMemory(); its
// messages are dropped. "(no document)" if the parser gives none.
std::string LibraryMarkup(std::string_view body, const char* encoding = nullptr);

// The words a press writes for `body` at `limit` letters, from its
// LibraryMarkup(); empty if that is not UTF-8.
std::vector<std::string> LibraryWords(std::string_view body, size_t limit);

// The text a press writes for `body` at `limit` letters: a line for each of
// LibraryWords(), with `keyword` in front of the word or behind it.
std::string LibraryNames(std::string_view body, const std::string& keyword, bool in_front, size_t limit);

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_LIBRARY_MARKUP_H_
