/*
 * Reads the command line in one pass, then checks what was gathered. ParseOptions() sorts each
 * argument into an operand or an option and passes the text after the "=" to ReadSeconds(). The
 * first bad option ends the pass with its sentence, while the operands are counted only at the
 * end.
 */
#include "server/options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

using util::Result;

namespace server {

std::string Usage() {
  return "usage: word-list-server [--idle-exit=SECONDS] [--client-timeout=SECONDS] URL_PATH FILE\n"
         "Serves FILE at URL_PATH over HTTP on the listening sockets that systemd passes.\n"
         "  --idle-exit=SECONDS       exit after this long without a connection (default " +
         std::to_string(kIdleExitSeconds) +
         ")\n"
         "  --client-timeout=SECONDS  drop a client that takes this long to send its request,\n"
         "                            or stalls for this long while the answer is sent (default " +
         std::to_string(kClientTimeoutSeconds) + ")\n";
}

namespace {

// A number of seconds such as "10" or "0.5", as milliseconds rounded up,
// or nothing when it is no such number or out of range. from_chars reads
// the C locale's numbers whatever the process's locale.
std::optional<std::chrono::milliseconds> ReadSeconds(std::string_view text) {
  // Turns away "-1", "inf" and "nan", which from_chars would otherwise accept.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return std::nullopt;
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  // The whole text must be used: "10s" stops at the "s", and "1e3" at the "e", since the fixed
  // format takes no exponent.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Checked before rounding, so 0.0009 is refused instead of becoming 1 ms.
  if (!(seconds >= 0.001 && seconds <= 86400)) return std::nullopt;
  // For example, 1.0005 gives 1000.5, which becomes 1001 ms.
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

}  // namespace

Result<Options> ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  std::vector<std::string> operands;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    // Only two dashes start an option, so "-x" and "-" are operands.
    if (options_ended || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "--help") {
      options.help = true;
      continue;
    }
    const size_t equals = argument.find('=');
    // Without an "=", equals is npos and the name is the whole argument, so an unknown option is
    // reported before a missing number.
    const std::string name = argument.substr(0, equals);
    // Points into options, so an option given twice keeps its last value.
    std::chrono::milliseconds* value = name == "--idle-exit"        ? &options.idle_exit
                                       : name == "--client-timeout" ? &options.client_timeout
                                                                    : nullptr;
    if (value == nullptr) return Result<Options>::Fail("unknown option " + name);
    if (equals == std::string::npos) return Result<Options>::Fail(name + " needs a number of seconds: " + name + "=N");
    const std::optional<std::chrono::milliseconds> seconds = ReadSeconds(std::string_view(argument).substr(equals + 1));
    if (!seconds)
      return Result<Options>::Fail(name + " takes a number of seconds from 0.001 to 86400, not '" +
                                   argument.substr(equals + 1) + "'");
    *value = *seconds;
  }
  // Comes after the loop, so a bad option fails even beside --help, but before the operands are
  // counted, so --help needs none.
  if (options.help) return Result<Options>::Ok(std::move(options));
  if (operands.size() != 2)
    return Result<Options>::Fail("expected a URL path and a file, got " + std::to_string(operands.size()) + " operand" +
                                 (operands.size() == 1 ? "" : "s"));
  options.url_path = operands[0];
  options.file = operands[1];
  return Result<Options>::Ok(std::move(options));
}

}  // namespace server
