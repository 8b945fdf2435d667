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

namespace {

// How long the client itself waits for each read, whatever the limits.
constexpr std::chrono::seconds kClientTimeout{60};
// Slack for clock granularity when telling a timeout from an early close.
constexpr std::chrono::milliseconds kTimeoutSlack{500};

}  // namespace

const char* HttpClientName() { return "libxml2"; }

struct HttpResponse::State {
  explicit State(const HttpLimits& held_to) : limits(held_to), watch(held_to.response, held_to.silence) {}
  ~State() {
    if (http != nullptr) xmlNanoHTTPClose(http);
  }

  // Whether a read that began at `started` ended for a silent server: the
  // watch's silence limit, or the client's own wait.
  bool Silenced(std::chrono::steady_clock::time_point started) const {
    return watch.silenced() || std::chrono::steady_clock::now() - started >= kClientTimeout - kTimeoutSlack;
  }

  const HttpLimits limits;
  ConnectionWatch watch;
  void* http = nullptr;  // the client's context
  ResponseHead head;
  long long received = 0;
  long long announced = -1;
  bool reset = false;
  HttpFailure failure = HttpFailure::kNone;
};

Result<std::unique_ptr<HttpResponse>> HttpResponse::Get(const std::string& address,
                                                        const HttpLimits& limits) {
  using Made = Result<std::unique_ptr<HttpResponse>>;
  auto state = std::make_unique<State>(limits);
  const auto started = std::chrono::steady_clock::now();
  char* content_type = nullptr;
  state->http = xmlNanoHTTPOpen(address.c_str(), &content_type);
  if (content_type != nullptr) {
    state->head.content_type = content_type;
    xmlFree(content_type);
  }
  if (state->watch.passed()) return Made::Fail(Describe(HttpFailure::kTooSlow, limits));
  // The client gives no reason: it logs one, which the caller collects.
  if (state->http == nullptr) return Made::Fail(Describe(HttpFailure::kNoResponse, limits));
  state->head.status = std::max(0, xmlNanoHTTPReturnCode(state->http));
  if (state->head.status == 0 && state->Silenced(started))
    return Made::Fail(Describe(HttpFailure::kSilent, limits));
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
  const auto started = std::chrono::steady_clock::now();
  const int n = xmlNanoHTTPRead(s.http, buffer, size);
  // A reset can end a read that still returns the bytes that came before it.
  if (errno == ECONNRESET || errno == ESHUTDOWN) s.reset = true;
  if (n > 0) {
    s.received += n;
    // The client reads until it has `size` bytes, the body ends, or the
    // server falls silent for the client's time limit: bytes that come
    // back short after that long came before such a silence.
    if (n < size && s.Silenced(started) && !s.watch.passed()) {
      s.failure = HttpFailure::kSilent;
      return -1;
    }
    return n;
  }
  // The client's end of the body. It returns 0, with nothing else to tell
  // them apart, for a close, a reset, a read that timed out, and the watch's
  // shut down.
  s.announced = xmlNanoHTTPContentLength(s.http);
  if (s.watch.passed())
    s.failure = HttpFailure::kTooSlow;
  else if (s.Silenced(started))
    s.failure = HttpFailure::kSilent;
  else if (n < 0)
    s.failure = HttpFailure::kReadFailed;
  else if (s.reset)
    s.failure = HttpFailure::kReset;
  else if (s.announced >= 0 && s.received < s.announced)
    s.failure = HttpFailure::kShort;
  else
    return 0;
  return -1;
}
