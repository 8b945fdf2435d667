// Where the word list is fetched from: a constant of the program. The build
// fixes the host and port (CMake's WORDLIST_HOST and WORDLIST_PORT, by
// default localhost on a port of the program's own) and the path
// (WORDLIST_PATH, which never changes).
#ifndef DOMAIN_NAMES_SRC_APP_WORD_LIST_H_
#define DOMAIN_NAMES_SRC_APP_WORD_LIST_H_

#if !defined(WORDLIST_AUTHORITY) || !defined(WORDLIST_PATH)
#error "WORDLIST_AUTHORITY and WORDLIST_PATH must be defined by the build"
#endif

namespace app {

inline constexpr char kWordListPath[] = WORDLIST_PATH;
inline constexpr char kWordListAddress[] = "http://" WORDLIST_AUTHORITY WORDLIST_PATH;

}  // namespace app

#endif  // DOMAIN_NAMES_SRC_APP_WORD_LIST_H_
