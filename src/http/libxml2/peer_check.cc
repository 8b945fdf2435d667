#include "src/http/libxml2/peer_check.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace http {

namespace {

// The errno of one connection attempt to `address`, 0 when it connected.
int TryConnect(const addrinfo& address, std::chrono::milliseconds wait) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return errno;
  int error = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd connecting{fd, POLLOUT, 0};
      // An interrupted wait is waited again, from the start: the check is
      // only ever longer for it.
      int ready = 0;
      while ((ready = poll(&connecting, 1, static_cast<int>(wait.count()))) < 0 && errno == EINTR) {
      }
      socklen_t length = sizeof error;
      if (ready == 0)
        error = ETIMEDOUT;
      else if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    }
  }
  close(fd);
  return error;
}

}  // namespace

PeerCheck CheckPeer(const Peer& peer, std::chrono::milliseconds wait) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(peer.port);
  if (getaddrinfo(peer.host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
    return {PeerCheck::kUnresolved};
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
  // Refused when an address refused and none took the connection: with
  // IPv6 off, ::1 cannot be reached while 127.0.0.1 refuses.
  bool refused = false;
  int last_error = 0;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    last_error = TryConnect(*address, wait);
    if (last_error == 0) return {PeerCheck::kReached};
    if (last_error == ECONNREFUSED) refused = true;
  }
  if (refused) return {PeerCheck::kRefused};
  return {PeerCheck::kNotConnected, last_error};
}

}  // namespace http
