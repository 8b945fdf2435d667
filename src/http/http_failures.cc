/*
 * Turns the kind of a failed HTTP transfer into a clause of plain English, without a capital or
 * full stop, so that it fits inside a longer sentence. The caller picks the kind and fills in the
 * facts that its clause uses; the limits supply the figures for the two time-outs.
 */
#include "src/http/http_failures.h"

#include <cerrno>
#include <cstring>

namespace http {

namespace {

// "localhost port 28546", or "the proxy at localhost port 3128".
std::string Named(const Peer& peer) {
  // The brackets matter: + binds tighter than ?:, so without them a proxy would lose its host and
  // port.
  return (peer.proxy ? "the proxy at " : "") + peer.host + " port " + std::to_string(peer.port);
}

}  // namespace

std::string Describe(HttpFailure failure, const HttpLimits& limits, const FailureFacts& facts) {
  // Carries its own leading space, so it can be appended as it is and adds nothing when there is
  // no detail.
  const std::string in_brackets = facts.detail.empty() ? "" : " (" + facts.detail + ")";
  switch (failure) {
    case HttpFailure::kNone:
      return "";
    case HttpFailure::kSetUp:
      return "the HTTP client could not be set up" + in_brackets;
    case HttpFailure::kUnresolved:
      return std::string(facts.peer.proxy ? "the proxy's host name \"" : "the host name \"") + facts.peer.host +
             "\" could not be resolved";
    case HttpFailure::kRefused:
      return "the connection to " + Named(facts.peer) + " was refused";
    case HttpFailure::kNotConnected:
      return "no connection could be made to " + Named(facts.peer) + in_brackets;
    // `error` is an errno value, with 0 meaning that none is known; only then is `detail` used.
    case HttpFailure::kNotSent:
      // The peer's two ways of ending a connection in the words of the
      // answers' sentences; any other reason as the system gives it.
      if (facts.error == EPIPE) return "the server closed the connection before the request was sent";
      if (facts.error == ECONNRESET) return "the connection was reset before the request was sent";
      if (facts.error != 0) return "the request could not be sent (" + std::string(std::strerror(facts.error)) + ")";
      return "the request could not be sent" + in_brackets;
    case HttpFailure::kResetBeforeAnswer:
      return "the connection was reset before any answer came";
    case HttpFailure::kClosedBeforeAnswer:
      return "the server closed the connection before any answer came";
    case HttpFailure::kNotHttp:
      return "the server's answer was not HTTP";
    case HttpFailure::kNoHttpAnswer:
      return "no HTTP answer came from the server";
    case HttpFailure::kHeadCut:
      return "the server's answer ended part way through its head";
    // For a client that cannot tell the two apart; the libcurl one reports kNotHttp or kHeadCut.
    case HttpFailure::kNotHttpOrHeadCut:
      return "the server's answer was not HTTP, or ended part way through its head";
    case HttpFailure::kRedirectNotFollowed:
      return "the server redirected to an address that is not followed (only http:// ones are)";
    case HttpFailure::kRedirectUnreachable:
      return "the server redirected to an address that could not be reached";
    // The same constant sets libcurl's redirect limit, so sentence and behaviour change together.
    case HttpFailure::kTooManyRedirects:
      return "the server redirected more than " + std::to_string(kMostRedirects) + " times";
    case HttpFailure::kReset:
      return "the connection was reset part way through the response";
    // count() is the bare number in the limit's own unit, so the " s" here and under kTooSlow
    // holds only while the limits are kept in seconds.
    case HttpFailure::kSilent:
      return "the server sent nothing for " + std::to_string(limits.silence.count()) + " s before the response ended";
    // With 17 bytes received and 117 announced: "ended after 17 of the 117 bytes".
    // HttpResponse::failure() fills in both numbers just before it calls this.
    case HttpFailure::kShort:
      return "the response ended after " + std::to_string(facts.received) + " of the " +
             std::to_string(facts.announced) + " bytes that the server announced";
    case HttpFailure::kTooSlow:
      return "the response took more than " + std::to_string(limits.response.count()) + " s";
    case HttpFailure::kReadFailed:
      return "reading the response failed" + in_brackets;
  }
  // Reached only by a value that no case names. Having no default lets compilers warn when a new
  // kind is left out of the switch.
  return "";
}

}  // namespace http
