// The server's loop: one thread, one epoll set over the listening sockets,
// the connections, and the signals that end it. It accepts while fewer
// than the most connections are open, leaving the rest in the listening
// sockets' queues, drops clients that take too long, and returns once it
// has been idle for a while: the sockets stay with whoever passed them
// (systemd), which starts the server again for the next connection.
//
// Serve() takes the listening sockets over and refers to the Site until
// it returns.
#ifndef DOMAIN_NAMES_SERVER_SERVER_H_
#define DOMAIN_NAMES_SERVER_SERVER_H_

#include <chrono>
#include <cstddef>
#include <vector>

#include "server/connection.h"
#include "server/site.h"
#include "server/unique_fd.h"
#include "src/result.h"

struct Limits {
  // Without a connection for this long, the server returns.
  std::chrono::milliseconds idle_exit{60'000};
  // How long a client may take; see ClientTimes.
  ClientTimes client{std::chrono::milliseconds(10'000), std::chrono::milliseconds(2'000)};
  // Connections open at once; more wait in the listening sockets' queues.
  size_t max_connections = 64;
};

// Why Serve() returned.
enum class Ending { kIdle, kTerminated };

// Serves `site` on `listeners` until no connection has been open for
// `limits.idle_exit`, or until SIGTERM or SIGINT comes. Fails, with the
// sentence why, only when the loop itself cannot go on (epoll or signalfd
// failing); a failing accept is reported on standard error once, and the
// server goes on.
// REQUIRES: `listeners` are listening, non-blocking stream sockets;
// SIGTERM and SIGINT are blocked in the calling thread.
Result<Ending> Serve(std::vector<UniqueFd> listeners, const Site& site, const Limits& limits);

#endif  // DOMAIN_NAMES_SERVER_SERVER_H_
