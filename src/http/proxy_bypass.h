// Which hosts are reached straight rather than through the proxy that
// http_proxy names: this machine's loopback, which no proxy can reach, and
// the hosts that the user's no_proxy (or NO_PROXY) lists, read as curl
// reads it, so that both HTTP clients go the same way.
#ifndef DOMAIN_NAMES_SRC_HTTP_PROXY_BYPASS_H_
#define DOMAIN_NAMES_SRC_HTTP_PROXY_BYPASS_H_

#include <string>
#include <string_view>

namespace http {

// Whether `host` is on `no_proxy`: a comma-separated list of names, each
// matching itself and the names below it ("example.org" and ".example.org"
// both match "www.example.org", not "badexample.org"), of addresses
// matching only themselves, or "*" for every host. Case does not
// matter, blanks around an entry and a trailing dot are ignored, and IPv6
// addresses may come with or without their brackets. Never fails: an empty
// list matches nothing.
bool ProxyBypassed(std::string_view host, std::string_view no_proxy);

// Whether `host` is this machine's loopback: the name localhost (or a
// name below it), an address in 127.0.0.0/8, or ::1, with or without
// brackets, also as an IPv4-mapped address. Browsers never send these to a
// proxy, which would reach its own loopback, not ours. Never fails.
bool IsLoopback(std::string_view host);

// The list the environment gives: no_proxy, else NO_PROXY (an empty value
// counts as none), else empty.
std::string NoProxyFromEnvironment();

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_PROXY_BYPASS_H_
