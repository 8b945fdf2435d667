// What both clients share: the limits are checked, and the route chosen,
// here, before either client sees the request.
#include "src/http/http_response.h"

#include <libxml/uri.h>

#include <memory>

#include "src/http/http_timing.h"
#include "src/http/proxy_bypass.h"

using util::Result;

namespace http {

namespace {

// The host part of `address`, as the clients read it; empty if it has none.
std::string HostOf(const std::string& address) {
  std::unique_ptr<xmlURI, decltype(&xmlFreeURI)> uri(xmlParseURI(address.c_str()), &xmlFreeURI);
  return uri && uri->server ? uri->server : "";
}

}  // namespace

Result<std::unique_ptr<HttpResponse>> HttpResponse::Get(const std::string& address, const HttpLimits& limits) {
  // A limit of nothing would end every fetch at once on one client and
  // never on the other.
  if (limits.silence < timing::kShortestLimit || limits.response < timing::kShortestLimit)
    return Result<std::unique_ptr<HttpResponse>>::Fail(
        "the time limits must be a second or more, not " + std::to_string(limits.silence.count()) +
        " s of silence and " + std::to_string(limits.response.count()) + " s for a response");
  const std::string host = HostOf(address);
  return Open(address, limits, IsLoopback(host) || ProxyBypassed(host, NoProxyFromEnvironment()));
}

}  // namespace http
