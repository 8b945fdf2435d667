/*
 * Filters a file line by line into one string.
 */
#include "benchmarks/bench_word_list.h"

#include <algorithm>
#include <fstream>

using util::Result;

Result<std::string> AsciiEntries(const std::string& file) {
  std::ifstream in(file);
  if (!in) return Result<std::string>::Fail("cannot read " + file);
  std::string body, line;
  // An empty line passes the test and is kept; one ending in a carriage return is dropped.
  while (std::getline(in, line))
    if (std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; })) body += line + "\n";
  return Result<std::string>::Ok(std::move(body));
}
