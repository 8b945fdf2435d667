#include "src/connection_deadline.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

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

}  // namespace

ConnectionDeadline::ConnectionDeadline(std::chrono::steady_clock::duration limit) {
  for (const OpenSocket& socket : OpenSockets()) sockets_before_.insert(socket.inode);
  waiter_ = std::thread([this, deadline = std::chrono::steady_clock::now() + limit] { Wait(deadline); });
}

ConnectionDeadline::~ConnectionDeadline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_one();
  waiter_.join();
}

void ConnectionDeadline::Wait(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto stopping = [this] { return stopping_; };
  if (stopped_.wait_until(lock, deadline, stopping)) return;
  passed_ = true;
  // Again and again until the client is done: a connection still being
  // made cannot be shut down yet, and a redirect makes a new one.
  do {
    ShutDownNewConnections();
  } while (!stopped_.wait_for(lock, std::chrono::milliseconds(100), stopping));
}

void ConnectionDeadline::ShutDownNewConnections() const {
  const std::vector<OpenSocket> sockets = OpenSockets();
  // A connection accepted by a server in this process has a listening
  // socket's port as its own.
  std::set<int> listening_ports;
  for (const OpenSocket& socket : sockets)
    if (IsTcp(socket.fd) && IntOption(socket.fd, SO_ACCEPTCONN) == 1) listening_ports.insert(LocalPort(socket.fd));
  for (const OpenSocket& socket : sockets) {
    if (sockets_before_.count(socket.inode) != 0 || !IsTcp(socket.fd)) continue;
    if (IntOption(socket.fd, SO_ACCEPTCONN) != 0 || listening_ports.count(LocalPort(socket.fd)) != 0) continue;
    shutdown(socket.fd, SHUT_RDWR);
  }
}
