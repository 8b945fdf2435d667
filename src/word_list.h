// Where the word list is fetched from: a constant of the program. The build
// fixes the host (CMake's WORDLIST_HOST, by default localhost) and the path
// (WORDLIST_PATH, which never changes); the port is HTTP's default.
#ifndef DOMAIN_NAMES_WORD_LIST_H_
#define DOMAIN_NAMES_WORD_LIST_H_

#if !defined(WORDLIST_HOST) || !defined(WORDLIST_PATH)
#error "WORDLIST_HOST and WORDLIST_PATH must be defined by the build"
#endif

inline constexpr char kWordListPath[] = WORDLIST_PATH;
inline constexpr char kWordListAddress[] = "http://" WORDLIST_HOST WORDLIST_PATH;

#endif  // DOMAIN_NAMES_WORD_LIST_H_
