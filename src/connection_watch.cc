#include "src/connection_watch.h"

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The process's open sockets, by descriptor, with the inode that tells a
// socket from one that later took the same descriptor.
struct OpenSocket {
  int fd;
  ino_t inode;
};

std::vector<OpenSocket> OpenSockets() {
  std::vector<OpenSocket> sockets;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return sockets;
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
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_ESTABLISHED)
    return false;
  int unread = 0;
  if (ioctl(fd, FIONREAD, &unread) != 0 || unread > 0) return false;
  return std::chrono::milliseconds(info.tcpi_last_data_recv) >= limit;
}

}  // namespace

ConnectionWatch::ConnectionWatch(std::chrono::steady_clock::duration response_limit,
                                 std::chrono::steady_clock::duration silence_limit)
    : silence_limit_(silence_limit) {
  for (const OpenSocket& socket : OpenSockets()) sockets_before_.insert(socket.inode);
  watcher_ = std::thread([this, deadline = std::chrono::steady_clock::now() + response_limit] { Watch(deadline); });
}

ConnectionWatch::~ConnectionWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_one();
  watcher_.join();
}

void ConnectionWatch::Watch(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::milliseconds;
  // A silence is noticed within a quarter of its limit, and no later than
  // a second after it.
  const auto between_looks = std::clamp<std::chrono::steady_clock::duration>(silence_limit_ / 4, milliseconds(50),
                                                                             std::chrono::seconds(1));
  std::unique_lock<std::mutex> lock(mutex_);
  const auto stopping = [this] { return stopping_; };
  auto next = std::min(std::chrono::steady_clock::now() + between_looks, deadline);
  while (!stopped_.wait_until(lock, next, stopping)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) passed_ = true;
    ShutDownNewConnections(/*all=*/passed_);
    // Past the deadline, again and again until the client is done: a
    // connection still being made cannot be shut down yet, and a redirect
    // makes a new one.
    next = passed_ ? now + milliseconds(100) : std::min(now + between_looks, deadline);
  }
}

void ConnectionWatch::ShutDownNewConnections(bool all) {
  const std::vector<OpenSocket> sockets = OpenSockets();
  // A connection accepted by a server in this process has a listening
  // socket's port as its own.
  std::set<int> listening_ports;
  for (const OpenSocket& socket : sockets)
    if (IsTcp(socket.fd) && IntOption(socket.fd, SO_ACCEPTCONN) == 1) listening_ports.insert(LocalPort(socket.fd));
  for (const OpenSocket& socket : sockets) {
    if (sockets_before_.count(socket.inode) != 0 || !IsTcp(socket.fd)) continue;
    if (IntOption(socket.fd, SO_ACCEPTCONN) != 0 || listening_ports.count(LocalPort(socket.fd)) != 0) continue;
    if (all) {
      shutdown(socket.fd, SHUT_RDWR);
    } else if (IsSilent(socket.fd, silence_limit_)) {
      silenced_ = true;
      shutdown(socket.fd, SHUT_RDWR);
    }
  }
}
