// Where the word list is fetched from: a constant of the program. The host
// is fixed when the program is built (CMake's WORDLIST_HOST, by default
// localhost); the port is HTTP's default and the path never changes.
#ifndef DOMAIN_NAMES_WORD_LIST_H_
#define DOMAIN_NAMES_WORD_LIST_H_

#ifndef WORDLIST_HOST
#error "WORDLIST_HOST must be defined by the build"
#endif

inline constexpr char kWordListAddress[] =
    "http://" WORDLIST_HOST "/wp-content/uploads/2022/09/words.txt";

#endif  // DOMAIN_NAMES_WORD_LIST_H_
