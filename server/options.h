// The server's command line:
//   word-list-server [--idle-exit=SECONDS] [--client-timeout=SECONDS] URL_PATH FILE
// read into what main() needs, or the sentence that says what is wrong.
#ifndef DOMAIN_NAMES_SERVER_OPTIONS_H_
#define DOMAIN_NAMES_SERVER_OPTIONS_H_

#include <chrono>
#include <string>
#include <vector>

#include "util/result.h"

namespace server {

struct Options {
  std::chrono::milliseconds idle_exit{60'000};
  std::chrono::milliseconds client_timeout{10'000};
  std::string url_path;
  std::string file;
  bool help = false;  // --help: the usage is all that is asked for
};

// The usage line and what the options mean, for --help and for errors.
extern const char kUsage[];

// Reads `arguments` (the program's name left out). Seconds are decimal
// numbers from 0.001 to 86400, fractions allowed. Fails on an unknown
// option, a bad number of seconds, or other than two operands.
util::Result<Options> ParseOptions(const std::vector<std::string>& arguments);

}  // namespace server

#endif  // DOMAIN_NAMES_SERVER_OPTIONS_H_
