// Every way a fetch of the word list fails that a loopback server (or its
// absence) can bring about, each with the sentence that must say what
// happened: one table for the fetch's tests and the window's, run with
// whichever HTTP client the build has.
#ifndef DOMAIN_NAMES_TESTING_FAILURE_CASES_H_
#define DOMAIN_NAMES_TESTING_FAILURE_CASES_H_

#include <optional>
#include <string>
#include <vector>

#include "testing/test_http_server.h"

namespace test_support {

struct FailureCase {
  std::string name;
  std::string address;                    // what is fetched
  Reply reply;                            // how `server` answers, if it is asked
  std::optional<std::string> http_proxy;  // the environment's proxy for the fetch
  std::string cause;                      // the sentence that names the cause
};

// The cases: those that a server answers fetch `address`, the test's
// server's; the others fetch from where nothing answers.
std::vector<FailureCase> FailureCases(const std::string& address);

// "Could not fetch the word list from ADDRESS: CAUSE.", the report's
// first line.
std::string FetchFailure(const std::string& address, const std::string& cause);

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_FAILURE_CASES_H_
