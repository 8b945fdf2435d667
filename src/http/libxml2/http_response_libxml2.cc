// HttpResponse through libxml2's own HTTP client (nanohttp). The client
// waits 60 s for each read, a time that cannot be set, and no limit on a
// whole response; it ends a body the same way on a close, a reset and a
// timeout. A ConnectionWatch sets the limits, and the state below tells
// these ends apart.
//
// When no response comes, the client returns nothing; it reports the step
// that failed through libxml2's error hooks, with a message made from
// whatever errno held then (often a stale "Operation in progress"), and
// some steps not at all. ClientSteps takes those reports, so that none
// reaches the user; the step, or where it says too little a check of the
// first peer made anew (peer_check.h), tells the cause. A step that is a
// system call (connecting, sending, reading) is reported as the call
// fails, so errno then is the call's reason. The client goes on after a
// send that failed, and gives up on an interrupted call where it should
// try it again; the program ends the one and takes the step again for the
// other.
#include <libxml/nanohttp.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/http/http_failures.h"
#include "src/http/http_response.h"
#include "src/http/http_timing.h"
#include "src/http/libxml2/connection_watch.h"
#include "src/http/libxml2/peer_check.h"
#include "src/http/xml_error.h"

using util::Result;

namespace http {

namespace {

using timing::kLibxml2ClientWait;
using timing::kLibxml2WaitSlack;

// The words of the client's reports of the steps that fail on a system
// call: a connection that could not be made (connect(), or the poll() that
// waits for it), a request that could not be sent, a read that failed.
constexpr const char* kConnectSteps[] = {"error connecting to HTTP server", "Connect failed"};
constexpr char kSendStep[] = "send failed";
constexpr char kRecvStep[] = "recv failed";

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

// Where the client connects first: the proxy that the environment names,
// read as the client reads it (http_proxy, else HTTP_PROXY; an http://
// address with a host, else none), or the server.
Peer FirstPeer(const std::string& address, bool direct) {
  const char* proxy = std::getenv("http_proxy");
  if (proxy == nullptr) proxy = std::getenv("HTTP_PROXY");
  if (!direct && proxy != nullptr) {
    std::unique_ptr<xmlURI, decltype(&xmlFreeURI)> uri(xmlParseURIRaw(proxy, 1), &xmlFreeURI);
    if (uri && uri->scheme != nullptr && std::strcmp(uri->scheme, "http") == 0 && uri->server != nullptr)
      // The client leaves the port at 0 when the address names none.
      return Peer{uri->server, uri->port, /*proxy=*/true};
  }
  return PeerOf(address, 80);
}

// The client's reports of the steps that failed, taken from libxml2's
// structured error hook for the life of the scope; every other message
// goes on to the hook that was there before. Each report comes as the step
// fails, so errno then is the failed call's. Not reentrant: the hook is
// the process's.
class ClientSteps {
 public:
  // The client goes on to wait for an answer to a request it could not
  // send; when `unsent` is given, a failed send ends its connections.
  explicit ClientSteps(ConnectionWatch* unsent = nullptr)
      : before_(xmlStructuredError), before_context_(xmlStructuredErrorContext), unsent_(unsent) {
    xmlSetStructuredErrorFunc(this, &Take);
  }
  ~ClientSteps() { xmlSetStructuredErrorFunc(before_context_, before_); }
  ClientSteps(const ClientSteps&) = delete;
  ClientSteps& operator=(const ClientSteps&) = delete;

  // Whether the client reported any step.
  bool any() const { return !steps_.empty() || out_of_memory_; }
  // Whether a reported step's words contain `words`.
  bool Said(const char* words) const { return ErrorOf(words).has_value(); }
  // The errno of the latest reported step whose words contain `words`;
  // nothing when none did.
  std::optional<int> ErrorOf(const char* words) const {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step)
      if (step->words.find(words) != std::string::npos) return step->error;
    return std::nullopt;
  }
  // Whether the client ran out of memory.
  bool out_of_memory() const { return out_of_memory_; }

 private:
  struct Step {
    std::string words;
    int error;
  };

  static void Take(void* context, XmlErrorArg error) noexcept {
    const int failed_with = errno;
    auto* steps = static_cast<ClientSteps*>(context);
    if (error == nullptr || error->domain != XML_FROM_HTTP) {
      if (steps->before_ != nullptr) steps->before_(steps->before_context_, error);
      return;
    }
    // The step is in str1; the message is made from errno, which may be
    // stale for a step that is no call's.
    if (error->code == XML_ERR_NO_MEMORY) steps->out_of_memory_ = true;
    try {
      steps->steps_.push_back({error->str1 != nullptr ? error->str1 : "", failed_with});
    } catch (...) {
      steps->out_of_memory_ = true;
    }
    if (steps->unsent_ != nullptr && error->str1 != nullptr && std::strstr(error->str1, kSendStep) != nullptr)
      steps->unsent_->EndConnections();
    errno = failed_with;
  }

  xmlStructuredErrorFunc before_;
  void* before_context_;
  ConnectionWatch* unsent_;
  std::vector<Step> steps_;
  bool out_of_memory_ = false;
};

// SIGPIPE held back from the calling thread for the life of the scope.
// The client sends its request without MSG_NOSIGNAL, so a send on a
// connection that the peer has ended raises SIGPIPE, which would end the
// program rather than fail the send. The one that such a send raised is
// taken before the scope ends; a thread that held SIGPIPE back already
// keeps it as it was.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    held_ = pthread_sigmask(SIG_BLOCK, &pipe_, &before_) == 0 && sigismember(&before_, SIGPIPE) == 0;
  }
  ~PipeSignalHeld() {
    if (!held_) return;
    const int error = errno;
    const timespec now{};
    while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    errno = error;
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t before_;
  bool held_ = false;
};

// The errno of a call that failed as the client connected; nothing when
// none did.
std::optional<int> ConnectError(const ClientSteps& steps) {
  for (const char* step : kConnectSteps)
    if (const std::optional<int> error = steps.ErrorOf(step)) return error;
  return std::nullopt;
}

// Why no response came, from the steps the client reported; `first` is
// where it connected first, and `facts` gets what the sentence names.
HttpFailure NoResponseCause(const ClientSteps& steps, const Peer& first, FailureFacts* facts) {
  if (steps.out_of_memory()) {
    facts->detail = std::strerror(ENOMEM);
    return HttpFailure::kReadFailed;
  }
  if (const std::optional<int> unsent = steps.ErrorOf(kSendStep)) {
    facts->error = *unsent;
    return HttpFailure::kNotSent;
  }
  // Interrupted more times in a row than a fetch rides out: the system
  // said why, and the peer need not be checked.
  if (ConnectError(steps) == EINTR) {
    facts->peer = first;
    facts->detail = std::strerror(EINTR);
    return HttpFailure::kNotConnected;
  }
  // Only a redirect brings an address that is not http://, or that has
  // no host; the program's own address has both.
  if (steps.Said("Not a valid HTTP URI") || steps.Said("Failed to identify host"))
    return HttpFailure::kRedirectNotFollowed;
  // The client names neither the host it could not resolve nor the
  // address that refused it (a refusal it reports as a failed poll); the
  // first peer is checked anew.
  facts->peer = first;
  const PeerCheck check = CheckPeer(first, timing::kPeerCheckWait);
  switch (check.reach) {
    case PeerCheck::kUnresolved:
      return HttpFailure::kUnresolved;
    case PeerCheck::kRefused:
      return HttpFailure::kRefused;
    case PeerCheck::kNotConnected:
      facts->detail = std::strerror(check.error);
      return HttpFailure::kNotConnected;
    case PeerCheck::kReached:
      break;
  }
  // With the first peer there, a step that failed was a redirect's; the
  // client gives up without a word only once it has followed its last
  // redirect.
  return steps.any() ? HttpFailure::kRedirectUnreachable : HttpFailure::kTooManyRedirects;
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
  int read_error = 0;  // errno of a read that failed
};

Result<std::unique_ptr<HttpResponse>> HttpResponse::Open(const std::string& address, const HttpLimits& asked,
                                                         bool direct) {
  using Made = Result<std::unique_ptr<HttpResponse>>;
  const HttpLimits limits = HeldTo(asked);
  Result<std::unique_ptr<ConnectionWatch>> watch = ConnectionWatch::Start(limits.response, limits.silence);
  if (!watch.ok()) return Made::Fail(watch.error());
  auto state = std::make_unique<State>(limits, std::move(watch.value()));
  int error = 0;
  std::optional<int> unsent, unread;  // the errno of a send, or a read, that failed
  for (int interrupted = 0;; ++interrupted) {
    RouteNextRequest(direct);
    ClientSteps steps(state->watch.get());
    PipeSignalHeld sending;
    // The client reports a failed step only when errno is set, which a
    // resolver that fails need not do; set, it never goes back to 0.
    errno = EINVAL;
    char* content_type = nullptr;
    state->http = xmlNanoHTTPOpen(address.c_str(), &content_type);
    error = errno;
    if (content_type != nullptr) {
      state->head.content_type = content_type;
      xmlFree(content_type);
    }
    if (state->watch->passed()) return Made::Fail(Describe(HttpFailure::kTooSlow, limits));
    // The client gives up on an interrupted call: connecting, sending or
    // reading the head. Before the request was sent, connecting again is
    // still one request; once it was, the server sees it a second time.
    const bool gave_up =
        ConnectError(steps) == EINTR || steps.ErrorOf(kSendStep) == EINTR || steps.ErrorOf(kRecvStep) == EINTR;
    if (gave_up && interrupted < kMostInterruptions) {
      if (state->http != nullptr) xmlNanoHTTPClose(state->http);
      state->http = nullptr;
      state->head.content_type.clear();
      continue;
    }
    if (state->http == nullptr) {
      if (state->watch->silenced()) return Made::Fail(Describe(HttpFailure::kSilent, limits));
      FailureFacts facts;
      const HttpFailure cause = NoResponseCause(steps, FirstPeer(address, direct), &facts);
      return Made::Fail(Describe(cause, limits, facts));
    }
    unsent = steps.ErrorOf(kSendStep);
    unread = steps.ErrorOf(kRecvStep);
    break;
  }
  // Whatever came after a request that was not sent answers nothing, and
  // a head cut by a failed read is no whole head.
  if (unsent) {
    FailureFacts facts;
    facts.error = *unsent;
    return Made::Fail(Describe(HttpFailure::kNotSent, limits, facts));
  }
  if (unread) {
    FailureFacts facts;
    facts.detail = std::strerror(*unread);
    return Made::Fail(Describe(HttpFailure::kReadFailed, limits, facts));
  }
  state->head.status = std::max(0, xmlNanoHTTPReturnCode(state->http));
  if (state->head.status < 100) {
    // No status line, or one cut before its three digits: the client read
    // until the connection ended. It keeps nothing of what it read, so an
    // answer that was not HTTP and a status line cut short look the same.
    // (A head cut after its status line it takes for a whole one, and the
    // end of the stream for an empty body: nothing it tells shows that.)
    if (state->Silenced()) return Made::Fail(Describe(HttpFailure::kSilent, limits));
    if (error == ECONNRESET || error == ESHUTDOWN || error == EPIPE)
      return Made::Fail(Describe(HttpFailure::kResetBeforeAnswer, limits));
    const std::optional<bool> received = state->watch->ReceivedData();
    if (!received) return Made::Fail(Describe(HttpFailure::kNoHttpAnswer, limits));
    return Made::Fail(Describe(*received ? HttpFailure::kNotHttpOrHeadCut : HttpFailure::kClosedBeforeAnswer, limits));
  }
  const char* redirected = xmlNanoHTTPRedir(state->http);
  state->head.address = redirected != nullptr ? redirected : address;
  return Made::Ok(std::unique_ptr<HttpResponse>(new HttpResponse(std::move(state))));
}

HttpResponse::HttpResponse(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpResponse::~HttpResponse() = default;

const ResponseHead& HttpResponse::head() const { return state_->head; }

std::string HttpResponse::failure() const {
  FailureFacts facts;
  facts.received = state_->received;
  facts.announced = state_->announced;
  if (state_->read_error != 0) facts.detail = std::strerror(state_->read_error);
  return Describe(state_->failure, state_->limits, facts);
}

int HttpResponse::Read(char* buffer, int size) noexcept {
  State& s = *state_;
  if (s.failure != HttpFailure::kNone) return -1;
  errno = 0;
  // The client reads until it has `size` bytes, the body ends, or it stops
  // waiting; however long that takes, bytes that come are no silence.
  int n = 0;
  int error = 0;
  std::optional<int> unread;  // the errno of a read that failed
  for (int interrupted = 0;; ++interrupted) {
    ClientSteps steps;
    n = xmlNanoHTTPRead(s.http, buffer, size);
    error = errno;
    unread = steps.ErrorOf(kRecvStep);
    // The client ends the piece at an interrupted read, the connection
    // as it was: reading again goes on where it stopped.
    if (unread != EINTR || n > 0 || interrupted == kMostInterruptions) break;
  }
  if (unread && !(unread == EINTR && n > 0)) {
    s.read_error = *unread;
    s.failure = HttpFailure::kReadFailed;
    return -1;
  }
  // A reset can end a read that still returns the bytes that came before it.
  if (error == ECONNRESET || error == ESHUTDOWN) s.reset = true;
  if (n > 0) {
    s.received += n;
    // Without a watching thread, the only place the limit is found passed.
    if (s.watch->passed()) {
      s.failure = HttpFailure::kTooSlow;
      return -1;
    }
    return n;
  }
  if (n < 0) s.read_error = error;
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

}  // namespace http
