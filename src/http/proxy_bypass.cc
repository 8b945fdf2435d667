#include "src/http/proxy_bypass.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <string>

#include "util/ascii.h"

namespace http {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A name or address as it is compared: without IPv6 brackets or a final
// dot.
std::string_view Bare(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (util::AsciiLower(a[i]) != util::AsciiLower(b[i])) return false;
  return true;
}

// Whether `host` is `name` or a name below it ("www.example.org" is below
// "example.org"; "badexample.org" is not), whatever the case.
bool IsNameOrBelow(std::string_view host, std::string_view name) {
  if (name.size() > host.size()) return false;
  const size_t start = host.size() - name.size();
  return (start == 0 || host[start - 1] == '.') && SameIgnoringCase(host.substr(start), name);
}

// Whether `host` is an IPv4 or IPv6 address rather than a name.
bool IsAddress(std::string_view host) {
  const std::string text(host);
  unsigned char bytes[16];
  return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

}  // namespace

bool IsLoopback(std::string_view host) {
  host = Bare(host);
  if (IsNameOrBelow(host, "localhost")) return true;
  const std::string text(host);
  // As the resolver reads it, so that "127.1" counts too.
  in_addr v4;
  if (inet_aton(text.c_str(), &v4) != 0) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool ProxyBypassed(std::string_view host, std::string_view no_proxy) {
  host = Bare(host);
  // An address matches only itself; a name also matches the names below it.
  const bool address = IsAddress(host);
  while (!no_proxy.empty()) {
    const size_t comma = no_proxy.find(',');
    std::string_view entry = Trimmed(no_proxy.substr(0, comma));
    no_proxy = comma == std::string_view::npos ? std::string_view() : no_proxy.substr(comma + 1);
    if (entry == "*") return true;
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    entry = Bare(entry);
    if (entry.empty() || (address && entry.size() != host.size())) continue;
    if (IsNameOrBelow(host, entry)) return true;
  }
  return false;
}

std::string NoProxyFromEnvironment() {
  for (const char* name : {"no_proxy", "NO_PROXY"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  return "";
}

}  // namespace http
