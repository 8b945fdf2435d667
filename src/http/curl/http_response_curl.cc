// HttpResponse through libcurl, for a libxml2 without an HTTP client. The
// transfer runs on the multi interface, driven from Read(): each call runs
// it until some of the body is there, and the transfer pauses while the
// parser has not taken the last piece, so no more than one piece is held.
// The options give it libxml2's client's behaviour (see the header). The
// time limits are kept here, in Run(), rather than by libcurl's timeouts,
// whose low-speed check is an average over a window, not a silence: the
// server is silent once neither libcurl has handed over anything (a line
// of the head, a piece of the body) nor the connection has received a byte
// (SinceLastReceipt, which sees what libcurl holds back of a line) for the
// silence limit.
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "src/http/http_failures.h"
#include "src/http/http_response.h"
#include "src/http/http_timing.h"
#include "src/http/tcp_receipt.h"

using util::Result;

namespace http {

namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The proxy that libcurl would take from the environment for an http://
// address: http_proxy (never HTTP_PROXY, which a CGI request can set),
// else all_proxy, else ALL_PROXY, an empty one counting as unset; empty for
// none.
std::string ProxyFromEnvironment() {
  for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  return "";
}

// libcurl's process-wide set-up, once, before the first transfer.
bool CurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

}  // namespace

struct HttpResponse::State {
  ~State() {
    if (multi && easy) curl_multi_remove_handle(multi.get(), easy.get());
  }

  // Opens the socket of each connection the transfer makes, as libcurl
  // itself would, and notes why one could not be opened, which libcurl
  // keeps no errno of.
  static curl_socket_t OnOpenSocket(void* context, curlsocktype, curl_sockaddr* address) noexcept {
    const curl_socket_t fd = ::socket(address->family, address->socktype, address->protocol);
    if (fd == CURL_SOCKET_BAD) static_cast<State*>(context)->socket_error = errno;
    return fd;
  }

  // Notes the socket of each connection the transfer makes.
  static int OnSocket(void* context, curl_socket_t fd, curlsocktype) noexcept {
    static_cast<State*>(context)->socket = fd;
    return CURL_SOCKOPT_OK;
  }

  // Notes that the server sent a line of the head, and whether it was the
  // empty one that ends a head: a status line begins the next (after a
  // redirect, or a 100 Continue).
  static size_t OnHeader(char* line, size_t, size_t size, void* context) noexcept {
    auto* s = static_cast<State*>(context);
    s->heard = std::chrono::steady_clock::now();
    const std::string_view text(line, size);
    if (text.substr(0, 5) == "HTTP/") s->head_ended = false;
    if (text == "\r\n" || text == "\n") s->head_ended = true;
    s->head_began = true;
    return size;
  }

  // Closes a connection's socket, as libcurl itself would, noting first
  // whether the latest one received any data: libcurl says only that it
  // got nothing it could take for an answer.
  static int OnCloseSocket(void* context, curl_socket_t fd) noexcept {
    auto* s = static_cast<State*>(context);
    if (fd == s->socket) s->received_data = ReceivedData(fd);
    return ::close(fd);
  }

  // Takes a piece of the body; pauses the transfer while the last one is
  // still there.
  static size_t OnBody(char* data, size_t, size_t size, void* context) noexcept {
    auto* s = static_cast<State*>(context);
    s->heard = std::chrono::steady_clock::now();
    if (s->taken < s->piece.size()) {
      s->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    try {
      s->piece.assign(data, size);
    } catch (...) {
      return 0;  // which libcurl takes as a failed write
    }
    s->taken = 0;
    return size;
  }

  // Ends the transfer for a limit it passed.
  void Stop(HttpFailure why) noexcept {
    done = true;
    stopped = why;
    result = CURLE_OPERATION_TIMEDOUT;
  }

  // Runs the transfer until there is something of the body to take or it
  // has ended, or until a limit passes.
  void Run() noexcept {
    using std::chrono::milliseconds;
    // The time the parser spent on the last piece is no silence of the
    // server's; what came meanwhile is read at once below.
    heard = std::chrono::steady_clock::now();
    while (!done && taken >= piece.size()) {
      if (paused) {
        paused = false;
        // May hand over the held piece at once, through OnBody.
        curl_easy_pause(easy.get(), CURLPAUSE_CONT);
        continue;
      }
      int running = 0;
      if (const CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK) {
        done = true;
        result = CURLE_FAILED_INIT;
        std::snprintf(error, sizeof error, "%s", curl_multi_strerror(code));
        return;
      }
      int left = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE) {
          done = true;
          result = message->data.result;
        }
      if (done || taken < piece.size()) break;
      const auto now = std::chrono::steady_clock::now();
      const auto deadline = started + limits.response;
      const auto silent_at = heard + limits.silence;
      if (now >= deadline) return Stop(HttpFailure::kTooSlow);
      if (now >= silent_at) {
        const std::optional<milliseconds> since = SinceLastReceipt(socket);
        if (!since || *since >= limits.silence) return Stop(HttpFailure::kSilent);
        heard = now - *since;  // part of a line that libcurl holds back
        continue;
      }
      // Until something happens, or the nearer limit.
      const auto wait =
          std::chrono::ceil<milliseconds>(std::min({deadline, silent_at, now + timing::kCurlPollAtMost}) - now);
      curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
  }

  // What a failed transfer failed of.
  HttpFailure FailureOf() const noexcept {
    if (stopped != HttpFailure::kNone) return stopped;
    const bool reset = os_errno == ECONNRESET || os_errno == EPIPE;
    switch (result) {
      case CURLE_OK:
        return HttpFailure::kNone;
      case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpFailure::kUnresolved;
      case CURLE_COULDNT_RESOLVE_HOST:
        return redirects > 0 ? HttpFailure::kRedirectUnreachable : HttpFailure::kUnresolved;
      case CURLE_OPERATION_TIMEDOUT:
        // The program sets libcurl no time limit but its default for
        // connecting: a connection the system, or that, gave up on.
      case CURLE_COULDNT_CONNECT:
        // Through a proxy, the connection that failed was the proxy's.
        if (redirects > 0 && proxy.host.empty()) return HttpFailure::kRedirectUnreachable;
        return os_errno == ECONNREFUSED ? HttpFailure::kRefused : HttpFailure::kNotConnected;
      case CURLE_GOT_NOTHING:
        // Nothing whole, yet bytes came: the first of a status line.
        return received_data == true ? HttpFailure::kHeadCut : HttpFailure::kClosedBeforeAnswer;
      case CURLE_SEND_ERROR:
        // The only thing a GET sends is its request.
        return HttpFailure::kNotSent;
      case CURLE_RECV_ERROR:
        if (!reset) return HttpFailure::kReadFailed;
        return status == 0 && !got_body ? HttpFailure::kResetBeforeAnswer : HttpFailure::kReset;
      case CURLE_PARTIAL_FILE:
        return HttpFailure::kShort;
      case CURLE_WEIRD_SERVER_REPLY:
        return HttpFailure::kNotHttp;
      case CURLE_UNSUPPORTED_PROTOCOL:
        // An answer without a status line, which libcurl takes for HTTP/0.9,
        // or a redirect away from http://.
        return status == 0 && std::strstr(error, "HTTP/0.9") != nullptr ? HttpFailure::kNotHttp
                                                                        : HttpFailure::kRedirectNotFollowed;
      case CURLE_TOO_MANY_REDIRECTS:
        return HttpFailure::kTooManyRedirects;
      default:
        return HttpFailure::kReadFailed;
    }
  }

  // What the sentence for `cause`, a failure of this transfer's, names.
  FailureFacts FactsFor(HttpFailure cause) const {
    FailureFacts facts;
    if (cause == HttpFailure::kUnresolved || cause == HttpFailure::kRefused || cause == HttpFailure::kNotConnected)
      facts.peer = result == CURLE_COULDNT_RESOLVE_HOST || proxy.host.empty() ? server : proxy;
    // The system's reason where there is one, as libxml2's client gives
    // it; else libcurl's words.
    const std::string words = error[0] != '\0' ? error : curl_easy_strerror(result);
    if (cause == HttpFailure::kNotConnected) {
      const int why = os_errno != 0                        ? static_cast<int>(os_errno)
                      : socket_error != 0                  ? socket_error
                      : result == CURLE_OPERATION_TIMEDOUT ? ETIMEDOUT
                                                           : 0;
      if (why != 0) facts.detail = std::strerror(why);
    }
    if (cause == HttpFailure::kNotSent) {
      facts.error = static_cast<int>(os_errno);
      if (os_errno == 0) facts.detail = words;
    }
    // os_errno is the latest failed call's, which for another failure may
    // be a connection attempt's from before.
    if (cause == HttpFailure::kReadFailed)
      facts.detail = result == CURLE_RECV_ERROR && os_errno != 0 ? std::strerror(static_cast<int>(os_errno)) : words;
    return facts;
  }

  HttpLimits limits;
  Peer server;  // where the request went last, after redirects
  Peer proxy;   // the proxy it went through; no host when none
  std::unique_ptr<curl_slist, ListDeleter> headers;
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point heard = started;  // when the server last sent something
  HttpFailure stopped = HttpFailure::kNone;               // the limit that ended the transfer
  curl_socket_t socket = CURL_SOCKET_BAD;                 // the latest connection's
  ResponseHead head;
  std::string piece;  // the body's latest piece
  size_t taken = 0;   // how much of it the parser has taken
  bool paused = false;
  bool got_body = false;
  bool head_began = false;            // a line of a head came
  bool head_ended = true;             // the latest head's empty line came
  std::optional<bool> received_data;  // by the latest connection, once closed
  bool done = false;
  CURLcode result = CURLE_OK;
  long status = 0;
  long os_errno = 0;
  int socket_error = 0;  // errno of a socket that could not be opened
  long redirects = 0;
  char error[CURL_ERROR_SIZE] = {};
  HttpFailure failure = HttpFailure::kNone;
};

Result<std::unique_ptr<HttpResponse>> HttpResponse::Open(const std::string& address, const HttpLimits& limits,
                                                         bool direct) {
  using Made = Result<std::unique_ptr<HttpResponse>>;
  FailureFacts set_up;
  set_up.detail = "libcurl could not be set up";
  if (!CurlReady()) return Made::Fail(Describe(HttpFailure::kSetUp, limits, set_up));
  auto state = std::make_unique<State>();
  State& s = *state;
  s.limits = limits;
  // The proxy is chosen here, as libcurl would, so that a failure can say
  // whether it was the proxy's; libcurl's own reading of no_proxy is
  // turned off, since whether the request goes straight is decided for
  // both clients alike.
  const std::string proxy = direct ? "" : ProxyFromEnvironment();
  if (!proxy.empty()) {
    s.proxy = PeerOf(proxy, /*libcurl's default for a proxy*/ 1080);
    s.proxy.proxy = true;
  }
  s.easy.reset(curl_easy_init());
  s.multi.reset(curl_multi_init());
  // The request carries nothing but what HTTP needs (the Host), as libxml2's
  // client sends it: no Accept of libcurl's own.
  s.headers.reset(curl_slist_append(nullptr, "Accept:"));
  if (!s.easy || !s.multi || !s.headers) return Made::Fail(Describe(HttpFailure::kSetUp, limits, set_up));
  CURL* easy = s.easy.get();
  // As libxml2's client asks: HTTP/1.0, plain http:// only, at most
  // kMostRedirects redirects.
  bool set = curl_easy_setopt(easy, CURLOPT_URL, address.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMostRedirects)) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_HTTPHEADER, s.headers.get()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &State::OnOpenSocket) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &s) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &State::OnSocket) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &s) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &State::OnCloseSocket) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, &s) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &State::OnHeader) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_HEADERDATA, &s) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, s.error) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &State::OnBody) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s) == CURLE_OK;
  if (!set || curl_multi_add_handle(s.multi.get(), easy) != CURLM_OK) {
    set_up.detail = "libcurl refused the request's options";
    return Made::Fail(Describe(HttpFailure::kSetUp, limits, set_up));
  }

  // The head has come once the first piece of the body has, or the
  // transfer ended.
  s.Run();
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &s.os_errno);
  // libcurl gives up on a connection whose connect() was interrupted;
  // nothing was sent, so the transfer starts again, the same request.
  for (int interrupted = 0;
       s.done && s.result == CURLE_COULDNT_CONNECT && s.os_errno == EINTR && interrupted < kMostInterruptions;
       ++interrupted) {
    curl_multi_remove_handle(s.multi.get(), easy);
    if (curl_multi_add_handle(s.multi.get(), easy) != CURLM_OK) break;
    s.done = false;
    s.result = CURLE_OK;
    s.error[0] = '\0';
    s.Run();
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &s.os_errno);
  }
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &s.status);
  curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &s.redirects);
  s.head.status = static_cast<int>(s.status);
  if (const char* type = nullptr; curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
    s.head.content_type = type;
  if (const char* url = nullptr; curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
    s.head.address = url;
  else
    s.head.address = address;
  s.server = PeerOf(s.head.address, 80);
  s.got_body = !s.piece.empty();
  // With no head, or only that of a redirect it did not follow, there is
  // no response to read; a failure after a head is the body's.
  const bool redirect = s.status >= 300 && s.status < 400;
  // libcurl takes the end of the stream part way through a head for the
  // end of a head and of an empty body, or of a body shorter than a length
  // the head announced.
  if (s.done && (s.result == CURLE_OK || s.result == CURLE_PARTIAL_FILE) && s.head_began && !s.head_ended)
    return Made::Fail(Describe(HttpFailure::kHeadCut, limits));
  if (s.done && s.result != CURLE_OK && !s.got_body && (s.status == 0 || redirect)) {
    const HttpFailure cause = s.FailureOf();
    return Made::Fail(Describe(cause, limits, s.FactsFor(cause)));
  }
  return Made::Ok(std::unique_ptr<HttpResponse>(new HttpResponse(std::move(state))));
}

HttpResponse::HttpResponse(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpResponse::~HttpResponse() = default;

const ResponseHead& HttpResponse::head() const { return state_->head; }

std::string HttpResponse::failure() const {
  const State& s = *state_;
  FailureFacts facts = s.FactsFor(s.failure);
  curl_off_t received = 0, announced = -1;
  curl_easy_getinfo(s.easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_easy_getinfo(s.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  facts.received = received;
  facts.announced = announced;
  return Describe(s.failure, s.limits, facts);
}

int HttpResponse::Read(char* buffer, int size) noexcept {
  State& s = *state_;
  if (s.failure != HttpFailure::kNone) return -1;
  s.Run();
  if (s.taken < s.piece.size()) {
    s.got_body = true;
    const size_t n = std::min(s.piece.size() - s.taken, static_cast<size_t>(std::max(size, 0)));
    std::memcpy(buffer, s.piece.data() + s.taken, n);
    s.taken += n;
    return static_cast<int>(n);
  }
  curl_easy_getinfo(s.easy.get(), CURLINFO_OS_ERRNO, &s.os_errno);
  s.failure = s.FailureOf();
  return s.failure == HttpFailure::kNone ? 0 : -1;
}

}  // namespace http
