// What both clients share: the limits are checked, and the route chosen,
// here, before either client sees the request.
#include "src/http/http_response.h"

#include <memory>

#include "src/http/http_timing.h"
#include "src/http/peer.h"
#include "src/http/proxy_bypass.h"

using util::Result;

namespace http {

Result<std::unique_ptr<HttpResponse>> HttpResponse::Get(const std::string& address, const HttpLimits& limits) {
  // A limit of nothing would end every fetch at once on one client and
  // never on the other.
  if (limits.silence < timing::kShortestLimit || limits.response < timing::kShortestLimit)
    return Result<std::unique_ptr<HttpResponse>>::Fail("the time limits must be a second or more, not " +
                                                       std::to_string(limits.silence.count()) + " s of silence and " +
                                                       std::to_string(limits.response.count()) + " s for a response");
  const std::string host = PeerOfAbsolute(address, 80).host;
  return Open(address, limits, IsLoopback(host) || ProxyBypassed(host, NoProxyFromEnvironment()));
}

}  // namespace http
