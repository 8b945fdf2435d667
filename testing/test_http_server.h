// A small HTTP server on 127.0.0.1 for tests: it answers every request with
// the reply the test set last, byte for byte, and can misbehave on purpose
// (cut a body short, reset the connection, stall, send no HTTP at all).
//
// It runs in a child process of the test's (ServerProcess) from
// construction to destruction, so that the process under test sees only
// its own end of each connection, as with a real server. It also serves
// as an HTTP proxy, since it ignores the request's target.
#ifndef DOMAIN_NAMES_TESTING_TEST_HTTP_SERVER_H_
#define DOMAIN_NAMES_TESTING_TEST_HTTP_SERVER_H_

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "testing/server_process.h"

namespace test_support {

// How the server answers one request.
struct Reply {
  std::string bytes;                   // sent as they are: status line, headers and body
  bool reset = false;                  // end with a reset instead of a close
  std::chrono::milliseconds stall{0};  // wait this long after sending, then end
  // Sent after `bytes`, one byte every `trickle_gap`, before the stall.
  std::string trickle{};
  std::chrono::milliseconds trickle_gap{0};

  // 200 with a correct Content-Length.
  static Reply Ok(const std::string& body, const std::string& content_type = "text/plain");
  // The given status with a short HTML error page.
  static Reply Status(int code, const std::string& body);
  // 200 announcing `announced` bytes but sending only `body`.
  static Reply Short(const std::string& body, size_t announced);
};

class TestHttpServer {
 public:
  // Starts listening on 127.0.0.1 at `port`, or on a free port when it
  // is 0. Aborts the test program if the socket cannot be made or bound.
  explicit TestHttpServer(int port = 0);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>", the base address to fetch from.
  std::string base() const;

  // Answers every request from now on with `reply`.
  void set_reply(const Reply& reply);

  // The request lines received so far ("GET /path HTTP/1.0").
  std::vector<std::string> requests() const;

 private:
  int port_ = 0;
  std::unique_ptr<ServerProcess> process_;
};

// A loopback port on which nothing listens, so a connection is refused.
int UnusedPort();

// Whether a server could listen on 127.0.0.1 at `port` now.
bool PortIsFree(int port);

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_TEST_HTTP_SERVER_H_
