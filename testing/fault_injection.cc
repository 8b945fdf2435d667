// A fault injected into one of libc's socket calls, for tests only: built
// as a library that a test preloads (LD_PRELOAD) into the program it runs,
// so that the program's own calls, and libxml2's and libcurl's inside it,
// meet the fault as they would meet the system's. The call is not made;
// it fails at once with the errno asked for, as strace's fault injection
// does, and a send that fails with EPIPE raises SIGPIPE, as the system's
// does unless asked not to (MSG_NOSIGNAL).
//
// Set through the environment:
//   FAULT_CALL   socket, connect, poll, send or recv
//   FAULT_ERRNO  the errno the call fails with, as a number
//   FAULT_WHEN   which of its calls fails, from 1: "2" the second only,
//                "2+" the second and every one after it
// Only calls on internet sockets count (a socket() that would make one, a
// poll() when one of its descriptors is one); a recv() that only peeks is
// an observer's and counts not. Without FAULT_CALL every call goes straight through.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

enum class Call { kNone, kSocket, kConnect, kPoll, kSend, kRecv, kCount };

struct Fault {
  Call call = Call::kNone;
  int error = 0;
  long first = 0;           // the first of the calls that fail
  bool onwards = false;  // and every one after it
};

Call CallNamed(const char* name) {
  if (name == nullptr) return Call::kNone;
  if (std::strcmp(name, "socket") == 0) return Call::kSocket;
  if (std::strcmp(name, "connect") == 0) return Call::kConnect;
  if (std::strcmp(name, "poll") == 0) return Call::kPoll;
  if (std::strcmp(name, "send") == 0) return Call::kSend;
  if (std::strcmp(name, "recv") == 0) return Call::kRecv;
  return Call::kNone;
}

// Read once, at the first call of any kind.
const Fault& TheFault() {
  static const Fault fault = [] {
    Fault f;
    f.call = CallNamed(std::getenv("FAULT_CALL"));
    const char* error = std::getenv("FAULT_ERRNO");
    const char* when = std::getenv("FAULT_WHEN");
    if (error == nullptr || when == nullptr) return Fault{};
    f.error = std::atoi(error);
    char* end = nullptr;
    f.first = std::strtol(when, &end, 10);
    f.onwards = end != nullptr && *end == '+';
    return f;
  }();
  return fault;
}

std::atomic<long> counted[static_cast<int>(Call::kCount)];

bool IsInternetSocket(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  return address.ss_family == AF_INET || address.ss_family == AF_INET6;
}

// Whether this call of `call` is to fail; sets errno when it is.
bool Fails(Call call) {
  const Fault& fault = TheFault();
  if (fault.call != call) return false;
  const long n = ++counted[static_cast<int>(call)];
  if (n == fault.first || (fault.onwards && n > fault.first)) {
    errno = fault.error;
    return true;
  }
  return false;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int socket(int domain, int type, int protocol) {
  static const auto next = Next<int (*)(int, int, int)>("socket");
  if ((domain == AF_INET || domain == AF_INET6) && Fails(Call::kSocket)) return -1;
  return next(domain, type, protocol);
}

int connect(int fd, const sockaddr* address, socklen_t length) {
  static const auto next = Next<int (*)(int, const sockaddr*, socklen_t)>("connect");
  if (address != nullptr && (address->sa_family == AF_INET || address->sa_family == AF_INET6) &&
      Fails(Call::kConnect))
    return -1;
  return next(fd, address, length);
}

int poll(pollfd* fds, nfds_t count, int timeout) {
  static const auto next = Next<int (*)(pollfd*, nfds_t, int)>("poll");
  bool internet = false;
  for (nfds_t i = 0; i < count && !internet; ++i) internet = fds[i].fd >= 0 && IsInternetSocket(fds[i].fd);
  if (internet && Fails(Call::kPoll)) return -1;
  return next(fds, count, timeout);
}

ssize_t send(int fd, const void* data, size_t size, int flags) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, int)>("send");
  if (IsInternetSocket(fd) && Fails(Call::kSend)) {
    // As the system does for a connection that can no longer send.
    if (errno == EPIPE && (flags & MSG_NOSIGNAL) == 0) {
      raise(SIGPIPE);
      errno = EPIPE;
    }
    return -1;
  }
  return next(fd, data, size, flags);
}

ssize_t recv(int fd, void* data, size_t size, int flags) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, int)>("recv");
  if ((flags & MSG_PEEK) == 0 && IsInternetSocket(fd) && Fails(Call::kRecv)) return -1;
  return next(fd, data, size, flags);
}

}  // extern "C"
