// Why a response failed, named in the same words whichever client the
// program is built with. The clients record a kind while they are inside C
// code, which must not throw, and make the sentence afterwards.
#ifndef DOMAIN_NAMES_HTTP_FAILURES_H_
#define DOMAIN_NAMES_HTTP_FAILURES_H_

#include <string>

#include "src/http_response.h"

enum class HttpFailure { kNone, kNoResponse, kNoStatus, kReadFailed, kReset, kSilent, kShort, kTooSlow };

// The sentence for `failure`; `limits` are the ones the response was held
// to, `detail` is the client's own message, if it has one, and `received`
// and `announced` the body's bytes for kShort.
inline std::string Describe(HttpFailure failure, const HttpLimits& limits, const std::string& detail = "",
                            long long received = 0, long long announced = 0) {
  const std::string in_brackets = detail.empty() ? "" : " (" + detail + ")";
  switch (failure) {
    case HttpFailure::kNone:
      return "";
    case HttpFailure::kNoResponse:
      return "no response came from the server" + in_brackets;
    case HttpFailure::kNoStatus:
      return "the server did not answer with an HTTP status";
    case HttpFailure::kReadFailed:
      return "reading the response failed" + in_brackets;
    case HttpFailure::kReset:
      return "the connection was reset before the response ended";
    case HttpFailure::kSilent:
      return "the server sent nothing for " + std::to_string(limits.silence.count()) +
             " s before the response ended";
    case HttpFailure::kShort:
      return "the response ended after " + std::to_string(received) + " of the " + std::to_string(announced) +
             " bytes that the server announced";
    case HttpFailure::kTooSlow:
      return "the response took more than " + std::to_string(limits.response.count()) + " s";
  }
  return "";
}

#endif  // DOMAIN_NAMES_HTTP_FAILURES_H_
