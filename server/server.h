// The server's loop: one thread, one epoll set over the listening sockets,
// the connections, and the signals that end it. It always accepts: when
// its table is full, the connection that has waited longest for a whole
// head makes room (or, without one, the one that has waited longest for
// anything), so that no number of stalling clients keeps a new one out.
// It answers a few connections at once, and gives a waiting one the turn
// of one whose client has stopped reading. It drops clients that take too
// long, and returns once it has been idle for a while: the sockets stay
// with whoever passed them (systemd), which starts the server again for
// the next connection.
//
// A Server owns the listening sockets and refers to the Site until it is
// destroyed.
#ifndef DOMAIN_NAMES_SERVER_SERVER_H_
#define DOMAIN_NAMES_SERVER_SERVER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "server/connection.h"
#include "server/options.h"
#include "server/site.h"
#include "util/result.h"
#include "util/unique_fd.h"

namespace server {

// The most connections held open at once, whatever the descriptor limit:
// each may hold a head of up to kMaxHeadSize bytes, 8 MiB in all. Of them,
// at most kMostAnsweredAtOnce are answered at a time.
inline constexpr size_t kMostHeldOpen = 1024;

// The most connections answered at once. Each one's answer takes up to
// its socket's send buffer in the kernel (kSendBuffer in server.cc, some
// 300 KiB), some 20 MiB in all, which with the list stays well within the
// service's MemoryMax=64M.
inline constexpr size_t kMostAnsweredAtOnce = 64;

// How long an answered client must have taken nothing before a connection
// waiting for its turn takes that turn and the client is dropped.
inline constexpr std::chrono::milliseconds kStalled{1'000};

// How long a client has to close after its answer, at most.
inline constexpr std::chrono::milliseconds kLinger{2'000};

// How long the server waits, for a connection and for each client; the
// defaults are the command line's.
struct Limits {
  // Without a connection for this long, the server returns.
  std::chrono::milliseconds idle_exit = std::chrono::seconds(kIdleExitSeconds);
  // How long a client may take; see ClientTimes.
  ClientTimes client{std::chrono::seconds(kClientTimeoutSeconds), kLinger};
};

// How many connections the server holds at once with a descriptor limit
// of `descriptors`, when it holds `held` descriptors besides them: the
// rest less a few spare, at least 1 and at most kMostHeldOpen.
size_t ConnectionsWithin(uint64_t descriptors, size_t held);

// Why Server::Run() returned.
enum class Ending { kIdle, kTerminated };

// The server's loop over its listening sockets, made ready: the epoll set
// and the signalfd that it waits on are made when it starts.
class Server {
 public:
  // Takes the listening sockets over and makes the loop ready to serve
  // `site`. Fails, with the sentence why, when the loop cannot be made
  // (epoll, signalfd or getrlimit failing): the server cannot start. It
  // will hold as many connections as its descriptor limit (RLIMIT_NOFILE's
  // soft limit) leaves room for.
  // REQUIRES: `listeners` are listening, non-blocking stream sockets;
  // SIGTERM and SIGINT are blocked in the calling thread.
  static util::Result<std::unique_ptr<Server>> Start(std::vector<util::UniqueFd> listeners, const Site& site,
                                                     const Limits& limits);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Serves until no connection has been open for `limits.idle_exit`, or
  // until SIGTERM or SIGINT comes. Fails, with the sentence why, only when
  // the loop itself cannot go on (epoll failing); a failing accept, or a
  // connection that cannot be waited on, is reported on standard error
  // once for each cause, and the server goes on.
  util::Result<Ending> Run();

 private:
  class Loop;
  explicit Server(std::unique_ptr<Loop> loop);

  std::unique_ptr<Loop> loop_;
};

}  // namespace server

#endif  // DOMAIN_NAMES_SERVER_SERVER_H_
