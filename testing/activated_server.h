// The built word-list-server started as systemd starts the service of a
// socket unit with Accept=no, for tests: the test holds the listening
// sockets, as systemd does, and passes them as descriptors 3, 4, ... with
// LISTEN_FDS and LISTEN_PID naming them. As with systemd, the sockets
// outlive the server, which a test may start again on them.
//
// A LoopbackListener owns its socket; an ActivatedServer owns its child
// process and the read end of the child's standard error, and kills and
// reaps the child if it is still running when destroyed.
#ifndef DOMAIN_NAMES_TESTING_ACTIVATED_SERVER_H_
#define DOMAIN_NAMES_TESTING_ACTIVATED_SERVER_H_

#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/unique_fd.h"

namespace test_support {

// Fills `address` with 127.0.0.1 (AF_INET) or ::1 (AF_INET6) at `port`
// (0 for any) and returns its length. Never fails.
socklen_t LoopbackAddress(int family, uint16_t port, sockaddr_storage* address);

// A TCP socket listening on loopback at a port of its own.
class LoopbackListener {
 public:
  // Listens on 127.0.0.1 (AF_INET) or ::1 (AF_INET6, IPv6 only) at a free
  // port, with room for 128 connections in its queue. Nothing when the
  // address cannot be bound, as on a machine without IPv6 on loopback;
  // aborts the test program on any other failure.
  static std::optional<LoopbackListener> Open(int family);

  int fd() const { return fd_.get(); }
  int family() const { return family_; }
  uint16_t port() const { return port_; }

 private:
  LoopbackListener(util::UniqueFd fd, int family, uint16_t port) : fd_(std::move(fd)), family_(family), port_(port) {}

  util::UniqueFd fd_;
  int family_;
  uint16_t port_;
};

// How a server ended.
struct Exit {
  std::optional<int> status;  // none when a signal ended it, or it still ran
  std::string errors;         // all it wrote on standard error
};

class ActivatedServer {
 public:
  // Whom LISTEN_PID names.
  enum class Recipient { kTheServer, kAnotherProcess };

  // Starts `binary` with `arguments`, `passed` as descriptors 3 on and
  // LISTEN_FDS and LISTEN_PID set for them (neither when `passed` is
  // empty), and nothing else of the test's but its standard streams and
  // environment, with `environment`'s "NAME=value"s added. Aborts the test
  // program if the child cannot be made.
  ActivatedServer(const std::string& binary, const std::vector<int>& passed, const std::vector<std::string>& arguments,
                  Recipient recipient = Recipient::kTheServer, const std::vector<std::string>& environment = {});
  ~ActivatedServer();
  ActivatedServer(const ActivatedServer&) = delete;
  ActivatedServer& operator=(const ActivatedServer&) = delete;

  // Waits at most `limit` for the server to exit; one still running then
  // is killed, and its Exit has no status.
  Exit Wait(std::chrono::milliseconds limit);

  // Sends SIGTERM, then waits as Wait() does.
  Exit Stop(std::chrono::milliseconds limit = std::chrono::seconds(30));

  // Whether the server has not exited yet.
  bool Running();

 private:
  void DrainErrors();

  pid_t pid_ = -1;
  bool reaped_ = false;
  bool killed_ = false;  // by Wait(), at its limit
  int status_ = 0;       // as waitpid gave it, once reaped
  util::UniqueFd errors_;
  std::string errors_read_;
};

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_ACTIVATED_SERVER_H_
