#include "src/http/libxml2/connection_watch.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "src/http/http_timing.h"
#include "src/http/tcp_receipt.h"

using util::Result;

namespace http {

namespace {

// The process's open sockets, by descriptor, with the inode that tells a
// socket from one that later took the same descriptor.
struct OpenSocket {
  int fd;
  ino_t inode;
};

constexpr char kOwnDescriptors[] = "/proc/self/fd";

// Nothing when the process cannot list its descriptors (errno says why).
std::optional<std::vector<OpenSocket>> OpenSockets() {
  std::vector<OpenSocket> sockets;
  DIR* dir = opendir(kOwnDescriptors);
  if (dir == nullptr) return std::nullopt;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    struct stat info;
    if (*end != '\0' || end == entry->d_name || fd == dirfd(dir)) continue;
    if (fstat(static_cast<int>(fd), &info) == 0 && S_ISSOCK(info.st_mode))
      sockets.push_back({static_cast<int>(fd), info.st_ino});
  }
  closedir(dir);
  return sockets;
}

int IntOption(int fd, int name) {
  int value = -1;
  socklen_t length = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, name, &value, &length) != 0) return -1;
  return value;
}

// The local port of a TCP socket, or -1 if it is none.
int LocalPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return -1;
}

bool IsTcp(int fd) { return IntOption(fd, SO_TYPE) == SOCK_STREAM && LocalPort(fd) >= 0; }

// Whether an established TCP connection has received nothing for `limit`
// and holds no bytes that its reader has yet to take (a reader that is
// busy elsewhere is no silent server).
bool IsSilent(int fd, std::chrono::steady_clock::duration limit) {
  const std::optional<std::chrono::milliseconds> since = SinceLastReceipt(fd);
  if (!since) return false;
  int unread = 0;
  if (ioctl(fd, FIONREAD, &unread) != 0 || unread > 0) return false;
  return *since >= limit;
}

}  // namespace

Result<std::unique_ptr<ConnectionWatch>> ConnectionWatch::Start(std::chrono::steady_clock::duration response_limit,
                                                                std::chrono::steady_clock::duration silence_limit) {
  using Started = Result<std::unique_ptr<ConnectionWatch>>;
  // Without its list of descriptors the watch would see no connection and
  // hold none to a limit.
  const std::optional<std::vector<OpenSocket>> open = OpenSockets();
  if (!open)
    return Started::Fail(std::string("the program cannot list its own connections in ") + kOwnDescriptors + " (" +
                         std::strerror(errno) + "), so it cannot hold a response to its time limits");
  std::set<ino_t> sockets_before;
  for (const OpenSocket& socket : *open) sockets_before.insert(socket.inode);
  return Started::Ok(
      std::unique_ptr<ConnectionWatch>(new ConnectionWatch(std::move(sockets_before), response_limit, silence_limit)));
}

ConnectionWatch::ConnectionWatch(std::set<ino_t> sockets_before, std::chrono::steady_clock::duration response_limit,
                                 std::chrono::steady_clock::duration silence_limit)
    : silence_limit_(silence_limit), deadline_(started_ + response_limit), sockets_before_(std::move(sockets_before)) {
  try {
    watcher_ = std::thread([this] { Watch(deadline_); });
  } catch (const std::system_error&) {
    // No thread to be had: the fetch goes on, held to its limits only
    // between reads.
  }
}

ConnectionWatch::~ConnectionWatch() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_one();
  watcher_.join();
}

bool ConnectionWatch::passed() const {
  return passed_ || (!watcher_.joinable() && std::chrono::steady_clock::now() >= deadline_);
}

void ConnectionWatch::Watch(std::chrono::steady_clock::time_point deadline) {
  const auto between_looks = std::clamp<std::chrono::steady_clock::duration>(
      silence_limit_ / timing::kWatchLooksPerSilence, timing::kWatchShortestGap, timing::kWatchLongestGap);
  std::unique_lock<std::mutex> lock(mutex_);
  const auto stopping = [this] { return stopping_; };
  auto next = std::min(std::chrono::steady_clock::now() + between_looks, deadline);
  while (!stopped_.wait_until(lock, next, stopping)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) passed_ = true;
    ShutDownNewConnections(/*all=*/passed_);
    next = passed_ ? now + timing::kWatchGapPastTheLimit : std::min(now + between_looks, deadline);
  }
}

std::vector<int> ConnectionWatch::NewConnections() const {
  // A look that cannot list them (out of descriptors) finds none; the next
  // look tries again.
  std::vector<int> connections;
  for (const OpenSocket& socket : OpenSockets().value_or(std::vector<OpenSocket>{}))
    if (sockets_before_.count(socket.inode) == 0 && IsTcp(socket.fd)) connections.push_back(socket.fd);
  return connections;
}

void ConnectionWatch::ShutDownNewConnections(bool all) {
  for (int fd : NewConnections()) {
    if (all) {
      shutdown(fd, SHUT_RDWR);
    } else if (IsSilent(fd, silence_limit_)) {
      silenced_ = true;
      shutdown(fd, SHUT_RDWR);
    }
  }
}

void ConnectionWatch::EndConnections() noexcept {
  try {
    ShutDownNewConnections(/*all=*/true);
  } catch (...) {
    // Out of memory for the list: the client's own wait ends it.
  }
}

bool ConnectionWatch::HoldsAQuietConnection(std::chrono::steady_clock::duration quiet_for) const {
  for (int fd : NewConnections()) {
    // Nothing to read and no end: the server is there and sends nothing.
    char byte;
    if (recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) continue;
    // Where the system does not tell when data last came, only a watch
    // begun `quiet_for` ago can hold a connection quiet that long; a server
    // that sent some bytes and has yet to close is none.
    const std::optional<std::chrono::milliseconds> since = SinceLastReceipt(fd);
    if (since ? *since >= quiet_for : std::chrono::steady_clock::now() - started_ >= quiet_for) return true;
  }
  return false;
}

std::optional<bool> ConnectionWatch::ReceivedData() const {
  bool received = false;
  for (int fd : NewConnections()) {
    const std::optional<bool> some = http::ReceivedData(fd);
    if (!some) return std::nullopt;
    received = received || *some;
  }
  return received;
}

}  // namespace http
