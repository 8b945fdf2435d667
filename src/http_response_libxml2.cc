// HttpResponse through libxml2's own HTTP client (nanohttp). The client
// waits 60 s for each read, a time that cannot be set, and no limit on a
// whole response; it ends a body the same way on a close, a reset and a
// timeout. A ConnectionWatch sets the limits, and the state below tells
// these ends apart.
#include <libxml/nanohttp.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "src/connection_watch.h"
#include "src/http_failures.h"
#include "src/http_response.h"
#include "src/http_timing.h"

namespace {

using http_timing::kLibxml2ClientWait;
using http_timing::kLibxml2WaitSlack;

// The limits as they hold here: the client never waits out a longer
// silence than its own.
HttpLimits HeldTo(HttpLimits limits) {
  limits.silence = std::min(limits.silence, kLibxml2ClientWait);
  return limits;
}

// Sets the client's proxy afresh for one request. The client reads the
// environment once, when it starts, and knows only "no_proxy=*": it starts
// anew each time, so that it sees the environment as it is now, and drops
// the proxy for a host that no_proxy lists.
void RouteNextRequest(bool direct) {
  xmlNanoHTTPCleanup();
  xmlNanoHTTPInit();
  if (direct) xmlNanoHTTPScanProxy(nullptr);
}

}  // namespace

struct HttpResponse::State {
  State(const HttpLimits& held_to, std::unique_ptr<ConnectionWatch> started)
      : limits(held_to), watch(std::move(started)) {}
  ~State() {
    if (http != nullptr) xmlNanoHTTPClose(http);
  }

  // Whether the client's read ended for a silent server: one the watch
  // shut down, or one the client stopped waiting on, still open and quiet
  // since before its wait began.
  bool Silenced() const {
    return watch->silenced() || watch->HoldsAQuietConnection(kLibxml2ClientWait - kLibxml2WaitSlack);
  }

  const HttpLimits limits;
  std::unique_ptr<ConnectionWatch> watch;
  void* http = nullptr;  // the client's context
  ResponseHead head;
  long long received = 0;
  long long announced = -1;
  bool reset = false;
  HttpFailure failure = HttpFailure::kNone;
};

Result<std::unique_ptr<HttpResponse>> HttpResponse::Open(const std::string& address, const HttpLimits& asked,
                                                         bool direct) {
  using Made = Result<std::unique_ptr<HttpResponse>>;
  const HttpLimits limits = HeldTo(asked);
  Result<std::unique_ptr<ConnectionWatch>> watch = ConnectionWatch::Start(limits.response, limits.silence);
  if (!watch.ok()) return Made::Fail(watch.error());
  auto state = std::make_unique<State>(limits, std::move(watch.value()));
  RouteNextRequest(direct);
  char* content_type = nullptr;
  state->http = xmlNanoHTTPOpen(address.c_str(), &content_type);
  if (content_type != nullptr) {
    state->head.content_type = content_type;
    xmlFree(content_type);
  }
  if (state->watch->passed()) return Made::Fail(Describe(HttpFailure::kTooSlow, limits));
  // The client gives no reason: it logs one, which the caller collects.
  if (state->http == nullptr)
    return Made::Fail(Describe(state->watch->silenced() ? HttpFailure::kSilent : HttpFailure::kNoResponse, limits));
  state->head.status = std::max(0, xmlNanoHTTPReturnCode(state->http));
  if (state->head.status == 0 && state->Silenced()) return Made::Fail(Describe(HttpFailure::kSilent, limits));
  const char* redirected = xmlNanoHTTPRedir(state->http);
  state->head.address = redirected != nullptr ? redirected : address;
  return Made::Ok(std::unique_ptr<HttpResponse>(new HttpResponse(std::move(state))));
}

HttpResponse::HttpResponse(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpResponse::~HttpResponse() = default;

const ResponseHead& HttpResponse::head() const { return state_->head; }

std::string HttpResponse::failure() const {
  return Describe(state_->failure, state_->limits, "", state_->received, state_->announced);
}

int HttpResponse::Read(char* buffer, int size) noexcept {
  State& s = *state_;
  if (s.failure != HttpFailure::kNone) return -1;
  errno = 0;
  // The client reads until it has `size` bytes, the body ends, or it stops
  // waiting; however long that takes, bytes that come are no silence.
  const int n = xmlNanoHTTPRead(s.http, buffer, size);
  // A reset can end a read that still returns the bytes that came before it.
  if (errno == ECONNRESET || errno == ESHUTDOWN) s.reset = true;
  if (n > 0) {
    s.received += n;
    return n;
  }
  // The client's end of the body. It returns 0, with nothing else to tell
  // them apart, for a close, a reset, a read that timed out, and the watch's
  // shut down.
  s.announced = xmlNanoHTTPContentLength(s.http);
  const bool whole = s.announced >= 0 && s.received >= s.announced;
  if (s.watch->passed())
    s.failure = HttpFailure::kTooSlow;
  else if (!whole && s.Silenced())
    s.failure = HttpFailure::kSilent;
  else if (n < 0)
    s.failure = HttpFailure::kReadFailed;
  else if (s.reset)
    s.failure = HttpFailure::kReset;
  else if (!whole && s.announced >= 0)
    s.failure = HttpFailure::kShort;
  else
    return 0;
  return -1;
}
