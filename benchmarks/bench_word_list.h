// The word list the benchmarks serve: the plain-ASCII entries of a word-list
// file (Debian's american-english-insane, say), one per line.
#ifndef DOMAIN_NAMES_BENCHMARKS_BENCH_WORD_LIST_H_
#define DOMAIN_NAMES_BENCHMARKS_BENCH_WORD_LIST_H_

#include <string>

#include "util/result.h"

// The lines of `file` made only of printable ASCII, each ended by a line
// feed. Fails with a sentence when the file cannot be read.
util::Result<std::string> AsciiEntries(const std::string& file);

#endif  // DOMAIN_NAMES_BENCHMARKS_BENCH_WORD_LIST_H_
