// One HTTP GET of an http:// address, its response's body read piece by
// piece, never held whole. The parser pulls the body through Read().
//
// The program is built with one of two clients: libxml2's own, where the
// library has it, or libcurl, where it has none. Both behave alike: they
// follow at most kMostRedirects redirects, to http:// addresses only; take
// the proxy that the environment names (http_proxy), except for this
// machine's loopback (IsLoopback) and a host that no_proxy or NO_PROXY
// lists (ProxyBypassed); give up on a server
// that sends nothing for the silence limit; end a response that takes more
// than the response limit in all (HttpLimits); and name each failure in
// the same words (http_failures.h). A body cut short, a reset or a stall
// makes Read() fail rather than end, so that part of a document never
// passes for the whole.
//
// An HttpResponse owns its connection; it is closed when the response is
// destroyed.
#ifndef DOMAIN_NAMES_SRC_HTTP_HTTP_RESPONSE_H_
#define DOMAIN_NAMES_SRC_HTTP_HTTP_RESPONSE_H_

#include <chrono>
#include <memory>
#include <string>

#include "src/http/http_timing.h"
#include "util/result.h"

namespace http {

// How many redirects a fetch follows: libxml2's client's own number, which
// cannot be set.
constexpr int kMostRedirects = 10;

// How many interrupted calls (EINTR) in a row a fetch rides out where its
// client gives up on one: the step is taken again each time, and past
// these the interruption is told as the failure. One is what a signal
// brings; more in a row would be a process that does little else.
constexpr int kMostInterruptions = 3;

// How long a response may take. The program fetches with the defaults; a
// test passes shorter ones rather than wait them out.
struct HttpLimits {
  // How long a server may send nothing. libxml2's client never waits longer
  // than its own 60 s, whatever this says.
  std::chrono::seconds silence = timing::kSilence;
  // How long one response may take from the request to its last byte.
  std::chrono::seconds response = timing::kResponse;
};

// What the head of a response said.
struct ResponseHead {
  int status = 0;            // 0 when the server sent no HTTP status line
  std::string content_type;  // the Content-Type header as sent, or empty
  std::string address;       // where the body came from, after redirects
};

class HttpResponse {
 public:
  // Sends a GET for `address` and reads the response's head. Fails with a
  // sentence naming the cause (http_failures.h) when no response came: a
  // host name unresolved, a connection refused, not made or reset, a
  // request not sent, a read that failed, no HTTP answer, too many
  // redirects, a redirect away from http://, a limit passed; or when a
  // limit is under a second. An interrupted call fails it only past
  // kMostInterruptions in a row.
  static util::Result<std::unique_ptr<HttpResponse>> Get(const std::string& address, const HttpLimits& limits);

  ~HttpResponse();
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;

  const ResponseHead& head() const;

  // Copies up to `size` next bytes of the body into `buffer` and returns
  // how many; 0 once the body has ended whole; -1 once it cannot, and from
  // then on, with failure() saying why. Never throws: the parser calls it.
  int Read(char* buffer, int size) noexcept;

  // Why Read() failed, as a sentence; empty while it has not.
  std::string failure() const;

 private:
  struct State;
  explicit HttpResponse(std::unique_ptr<State> state);
  // Get() with its limits checked, through the client this build has:
  // straight to the server when `direct`, else through the environment's
  // proxy, if it names one.
  static util::Result<std::unique_ptr<HttpResponse>> Open(const std::string& address, const HttpLimits& limits,
                                                          bool direct);
  std::unique_ptr<State> state_;
};

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_HTTP_RESPONSE_H_
