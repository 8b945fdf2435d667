/*
 * Pins down which hosts skip the proxy, through three tables of cases run against ProxyBypassed,
 * IsLoopback and NoProxyFromEnvironment. The first two functions depend on their arguments alone,
 * so their tests need no setup; the third reads the process's environment, so its test sets up
 * both variables for each row. EXPECT_EQ lets the rows after a failed one still run, and the text
 * streamed after it names the row.
 */
#include "src/http/proxy_bypass.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/scoped_environment.h"

using test_support::ScopedEnvironment;

namespace http {

namespace {

TEST(ProxyBypassTest, MatchesNamesOnABoundaryAndAddressesWhole) {
  struct Case {
    const char* host;
    const char* no_proxy;
    bool bypassed;
  };
  const Case cases[] = {
      {"localhost", "localhost", true},
      {"localhost", "localhost,127.0.0.1,::1", true},
      {"localhost", "127.0.0.1, localhost", true},
      {"localhost", " LocalHost ", true},
      {"LOCALHOST", "localhost", true},
      {"localhost.", "localhost", true},
      {"localhost", "localhost.", true},
      {"localhost", "*", true},
      {"words.example.org", "example.org", true},
      {"words.example.org", ".example.org", true},
      {"example.org", ".example.org", true},
      {"badexample.org", "example.org", false},
      {"example.org", "words.example.org", false},
      {"localhost", "otherhost", false},
      {"localhost", "localhost6", false},
      {"localhost", "", false},
      {"localhost", ",, ,", false},
      {"localhost", ".", false},
      {"localhost", "host", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "0.0.1", false},
      {"127.0.0.1", "1", false},
      {"127.0.0.10", "0.0.10", false},
      {"[::1]", "::1", true},
      {"::1", "[::1]", true},
      {"[::1]", "1", false},
      {"words.example.org", "other.org,*", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProxyBypassed(c.host, c.no_proxy), c.bypassed) << c.host << " with no_proxy=\"" << c.no_proxy << '"';
}

TEST(ProxyBypassTest, LoopbackIsToldFromOtherHosts) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"localhost", true},
      {"LocalHost.", true},
      {"words.localhost", true},
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"127.1", true},
      {"::1", true},
      {"[::1]", true},
      {"[0:0:0:0:0:0:0:1]", true},
      {"::ffff:127.0.0.1", true},
      {"notlocalhost", false},
      {"localhost.example.org", false},
      {"localhost6", false},
      {"128.0.0.1", false},
      {"10.127.0.1", false},
      {"126.255.255.255", false},
      {"::2", false},
      {"::ffff:10.0.0.1", false},
      {"::127.0.0.1", false},
      {"example.org", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLoopback(c.host), c.loopback) << c.host;
}

TEST(ProxyBypassTest, LowerCaseNameFirstAndAnEmptyValueCountsAsNone) {
  struct Case {
    const char* lower;  // no_proxy, or nullptr for unset
    const char* upper;  // NO_PROXY, or nullptr for unset
    // Compared as text, so a row without a list holds "" here, not nullptr.
    const char* taken;
  };
  const Case cases[] = {
      {nullptr, nullptr, ""},
      {"localhost", nullptr, "localhost"},
      {nullptr, "localhost", "localhost"},
      {"a.org", "b.org", "a.org"},
      {"", "b.org", "b.org"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment lower("no_proxy", c.lower);
    ScopedEnvironment upper("NO_PROXY", c.upper);
    EXPECT_EQ(NoProxyFromEnvironment(), c.taken)
        << "no_proxy=" << (c.lower ? c.lower : "(unset)") << " NO_PROXY=" << (c.upper ? c.upper : "(unset)");
  }
}

}  // namespace

}  // namespace http
