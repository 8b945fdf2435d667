// Which HTTP client the build fetches with, as the build chose it
// (cmake/http_client.cmake): what the tests and the benchmarks report, and
// what tests that depend on a client's own behaviour look at.
#ifndef DOMAIN_NAMES_TESTING_HTTP_CLIENT_NAME_H_
#define DOMAIN_NAMES_TESTING_HTTP_CLIENT_NAME_H_

namespace test_support {

// The client this build fetches with: "libxml2" or "libcurl". Never fails.
// REQUIRES: the http_client_name target's HTTP_CLIENT_NAME.
inline const char* HttpClientName() { return HTTP_CLIENT_NAME; }

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_HTTP_CLIENT_NAME_H_
