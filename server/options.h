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

// The time limits' defaults, in whole seconds: the server exits once no
// connection has come for kIdleExitSeconds, and drops a client that takes
// kClientTimeoutSeconds to send its request or stalls that long while it
// is answered. cmake/installation.cmake reads them from this header for
// the systemd unit's command line.
inline constexpr int kIdleExitSeconds = 60;
inline constexpr int kClientTimeoutSeconds = 10;

// What the command line asks for.
struct Options {
  std::chrono::milliseconds idle_exit = std::chrono::seconds(kIdleExitSeconds);
  std::chrono::milliseconds client_timeout = std::chrono::seconds(kClientTimeoutSeconds);
  std::string url_path;
  std::string file;
  bool help = false;  // --help: the usage is all that is asked for
};

// The usage line and what the options mean, for --help and for errors.
std::string Usage();

// Reads `arguments` (the program's name left out). Seconds are decimal
// numbers from 0.001 to 86400, fractions allowed. Fails on an unknown
// option, a bad number of seconds, or other than two operands.
util::Result<Options> ParseOptions(const std::vector<std::string>& arguments);

}  // namespace server

#endif  // DOMAIN_NAMES_SERVER_OPTIONS_H_
