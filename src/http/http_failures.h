// Why a fetch failed, named in the same words whichever client the program
// is built with. The clients record a kind and the facts that go with it
// while they are inside C code, which must not throw, and make the sentence
// afterwards.
#ifndef DOMAIN_NAMES_SRC_HTTP_HTTP_FAILURES_H_
#define DOMAIN_NAMES_SRC_HTTP_HTTP_FAILURES_H_

#include <string>

#include "src/http/http_response.h"
#include "src/http/peer.h"

namespace http {

enum class HttpFailure {
  kNone,
  kSetUp,                // the client could not be made ready
  kUnresolved,           // the peer's host name has no address
  kRefused,              // the peer refused the connection
  kNotConnected,         // no connection for another reason (unreachable, timed out)
  kNotSent,              // the request could not be sent; the system's errno says why
  kResetBeforeAnswer,    // the connection was reset before any answer
  kClosedBeforeAnswer,   // the server closed the connection before any answer
  kNotHttp,              // what came was no HTTP answer
  kNoHttpAnswer,         // either of the two above, where the system does not tell which
  kHeadCut,              // the connection ended part way through the answer's head
  kNotHttpOrHeadCut,     // kNotHttp or kHeadCut, where the client does not tell which
  kRedirectNotFollowed,  // a redirect to an address that is not http://
  kRedirectUnreachable,  // a redirect to a host that could not be resolved or connected to
  kTooManyRedirects,     // more than kMostRedirects
  kReset,                // the connection was reset part way through the response
  kShort,                // the body ended before the length the server announced
  kSilent,               // nothing came for the silence limit
  kTooSlow,              // the response took longer than its limit
  kReadFailed,           // reading failed otherwise; the system's or the client's words say how
};

// The facts a sentence names, where its kind has them.
struct FailureFacts {
  Peer peer;               // kUnresolved, kRefused, kNotConnected
  std::string detail;      // the client's own words, where they add something true
  int error = 0;           // kNotSent: the errno of the send that failed, where known
  long long received = 0;  // kShort: the body's bytes
  long long announced = 0;
};

// The sentence for `failure` of a response held to `limits`; empty for
// kNone.
std::string Describe(HttpFailure failure, const HttpLimits& limits, const FailureFacts& facts = {});

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_HTTP_FAILURES_H_
