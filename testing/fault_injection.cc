// A fault injected into one of libc's calls, for tests only: built as a
// library that a test preloads (LD_PRELOAD) into the program it runs, so
// that the program's own calls, and libxml2's, libcurl's and libsystemd's
// inside it, meet the fault as they would meet the system's. The call is
// not made; it fails at once with the errno asked for, as strace's fault
// injection does, and a send that fails with EPIPE raises SIGPIPE, as the
// system's does unless asked not to (MSG_NOSIGNAL).
//
// Set through the environment:
//   FAULT_CALL   socket, connect, poll, send (send and sendmsg), recv,
//                accept (accept and accept4), epoll_ctl, setsockopt,
//                getsockopt, fstat, pthread_create, or new (operator new,
//                which throws std::bad_alloc)
//   FAULT_ERRNO  the errno the call fails with, as a number; "24,12" for
//                the first failing call with 24, every later one with 12; for
//                recv, 0 makes it return 0: the end of the stream
//   FAULT_WHEN   which of its calls fails, from 1: "2" the second only,
//                "2+" the second and every one after it
//   FAULT_SIZE   for new: only allocations of at least this many bytes
//                count (the word pass's large ones, not every string's)
//   FAULT_COUNTED  a file that gets, at exit, how many calls counted: to
//                tell a program that tries again at a pace from one that spins
// Of the calls on descriptors, only those on internet sockets count (a
// socket() that would make one, a poll() when one of its descriptors is
// one), and of fstat() those on any socket; a
// recv() that only peeks is an observer's and counts not. Without
// FAULT_CALL every call goes straight through.
// Each call is defined under its own name, whatever the build asks of file
// offsets and times, which would rename fstat to fstat64 and clash; and
// under the name a fortified build calls it by too (__recv_chk).
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

namespace {

enum class Call {
  kNone,
  kSocket,
  kConnect,
  kPoll,
  kSend,
  kRecv,
  kAccept,
  kEpollCtl,
  kSetsockopt,
  kGetsockopt,
  kFstat,
  kThread,
  kNew,
  kCount
};

struct Fault {
  Call call = Call::kNone;
  int errors[8] = {};  // of the first failing calls; the last repeats
  int error_count = 0;
  long first = 0;         // the first of the calls that fail
  bool onwards = false;   // and every one after it
  size_t least_size = 0;  // for kNew
  const char* counted_file = nullptr;
};

Call CallNamed(const char* name) {
  if (name == nullptr) return Call::kNone;
  if (std::strcmp(name, "socket") == 0) return Call::kSocket;
  if (std::strcmp(name, "connect") == 0) return Call::kConnect;
  if (std::strcmp(name, "poll") == 0) return Call::kPoll;
  if (std::strcmp(name, "send") == 0) return Call::kSend;
  if (std::strcmp(name, "recv") == 0) return Call::kRecv;
  if (std::strcmp(name, "accept") == 0) return Call::kAccept;
  if (std::strcmp(name, "epoll_ctl") == 0) return Call::kEpollCtl;
  if (std::strcmp(name, "setsockopt") == 0) return Call::kSetsockopt;
  if (std::strcmp(name, "getsockopt") == 0) return Call::kGetsockopt;
  if (std::strcmp(name, "fstat") == 0) return Call::kFstat;
  if (std::strcmp(name, "pthread_create") == 0) return Call::kThread;
  if (std::strcmp(name, "new") == 0) return Call::kNew;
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
    char* end = nullptr;
    for (const char* at = error; f.error_count < static_cast<int>(std::size(f.errors)); at = end + 1) {
      f.errors[f.error_count++] = static_cast<int>(std::strtol(at, &end, 10));
      if (*end != ',') break;
    }
    f.first = std::strtol(when, &end, 10);
    f.onwards = end != nullptr && *end == '+';
    if (const char* size = std::getenv("FAULT_SIZE")) f.least_size = std::strtoul(size, nullptr, 10);
    f.counted_file = std::getenv("FAULT_COUNTED");
    return f;
  }();
  return fault;
}

std::atomic<long> counted[static_cast<int>(Call::kCount)];
std::atomic<long> failed{0};

// Writes the count of the faulted call to FAULT_COUNTED as the program exits.
struct CountWriter {
  ~CountWriter() {
    const Fault& fault = TheFault();
    if (fault.counted_file == nullptr) return;
    if (FILE* file = std::fopen(fault.counted_file, "w")) {
      std::fprintf(file, "%ld\n", counted[static_cast<int>(fault.call)].load());
      std::fclose(file);
    }
  }
} count_writer;

// Whether `call` is the one faulted; cheap, for calls made often.
bool Faulted(Call call) { return TheFault().call == call; }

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
    const long k = failed++;
    errno = fault.errors[k < fault.error_count ? k : fault.error_count - 1];
    return true;
  }
  return false;
}

// Whether a recv() on `fd` with `flags` is to fail: one that only peeks is
// an observer's and counts not.
bool RecvFails(int fd, int flags) { return (flags & MSG_PEEK) == 0 && IsInternetSocket(fd) && Fails(Call::kRecv); }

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
  if (address != nullptr && (address->sa_family == AF_INET || address->sa_family == AF_INET6) && Fails(Call::kConnect))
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

ssize_t sendmsg(int fd, const msghdr* message, int flags) {
  static const auto next = Next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
  if (IsInternetSocket(fd) && Fails(Call::kSend)) {
    if (errno == EPIPE && (flags & MSG_NOSIGNAL) == 0) {
      raise(SIGPIPE);
      errno = EPIPE;
    }
    return -1;
  }
  return next(fd, message, flags);
}

ssize_t recv(int fd, void* data, size_t size, int flags) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, int)>("recv");
  if (RecvFails(fd, flags)) return errno == 0 ? 0 : -1;
  return next(fd, data, size, flags);
}

// What a recv() into a buffer of known size becomes where the build
// fortifies (-D_FORTIFY_SOURCE, as Debian's flags do): the same call.
ssize_t __recv_chk(int fd, void* data, size_t size, size_t buffer_size, int flags) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, size_t, int)>("__recv_chk");
  if (RecvFails(fd, flags)) return errno == 0 ? 0 : -1;
  return next(fd, data, size, buffer_size, flags);
}

int accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
  static const auto next = Next<int (*)(int, sockaddr*, socklen_t*, int)>("accept4");
  if (IsInternetSocket(fd) && Fails(Call::kAccept)) return -1;
  return next(fd, address, length, flags);
}

int accept(int fd, sockaddr* address, socklen_t* length) {
  static const auto next = Next<int (*)(int, sockaddr*, socklen_t*)>("accept");
  if (IsInternetSocket(fd) && Fails(Call::kAccept)) return -1;
  return next(fd, address, length);
}

// The server's first ones add its listeners, the later ones its
// connections.
int epoll_ctl(int epoll, int operation, int fd, epoll_event* event) {
  static const auto next = Next<int (*)(int, int, int, epoll_event*)>("epoll_ctl");
  if (Faulted(Call::kEpollCtl) && IsInternetSocket(fd) && Fails(Call::kEpollCtl)) return -1;
  return next(epoll, operation, fd, event);
}

int setsockopt(int fd, int level, int name, const void* value, socklen_t length) {
  static const auto next = Next<int (*)(int, int, int, const void*, socklen_t)>("setsockopt");
  if (Faulted(Call::kSetsockopt) && IsInternetSocket(fd) && Fails(Call::kSetsockopt)) return -1;
  return next(fd, level, name, value, length);
}

int getsockopt(int fd, int level, int name, void* value, socklen_t* length) {
  static const auto next = Next<int (*)(int, int, int, void*, socklen_t*)>("getsockopt");
  if (Faulted(Call::kGetsockopt) && IsInternetSocket(fd) && Fails(Call::kGetsockopt)) return -1;
  return next(fd, level, name, value, length);
}

// fstat64 is the name libraries built for large files call it by.
int fstat(int fd, struct stat* info) {
  static const auto next = Next<int (*)(int, struct stat*)>("fstat");
  if (Faulted(Call::kFstat)) {
    struct stat seen;
    if (next(fd, &seen) == 0 && S_ISSOCK(seen.st_mode) && Fails(Call::kFstat)) return -1;
  }
  return next(fd, info);
}

int fstat64(int fd, struct stat64* info) {
  static const auto next = Next<int (*)(int, struct stat64*)>("fstat64");
  if (Faulted(Call::kFstat)) {
    struct stat64 seen;
    if (next(fd, &seen) == 0 && S_ISSOCK(seen.st_mode) && Fails(Call::kFstat)) return -1;
  }
  return next(fd, info);
}

// Returns the error, as pthread_create does, and leaves errno be.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  static const auto next = Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  if (Faulted(Call::kThread)) {
    const int before = errno;
    if (Fails(Call::kThread)) {
      const int error = errno;
      errno = before;
      return error;
    }
  }
  return next(thread, attributes, start, argument);
}

}  // extern "C"

namespace {

// Whether an allocation of `size` bytes is to be refused.
bool RefusesMemory(size_t size) {
  if (!Faulted(Call::kNew) || size < TheFault().least_size) return false;
  const int before = errno;
  const bool fails = Fails(Call::kNew);
  errno = before;
  return fails;
}

// The library's own operator new and new[], by their mangled names, which
// end in the letter of the type size_t is: m for unsigned long (64-bit
// Linux), j for unsigned int (i386, armhf, armel).
constexpr char kSizeLetter = std::is_same_v<size_t, unsigned long>  ? 'm'
                             : std::is_same_v<size_t, unsigned int> ? 'j'
                                                                    : 'y';
constexpr char kNewName[] = {'_', 'Z', 'n', 'w', kSizeLetter, '\0'};
constexpr char kNewArrayName[] = {'_', 'Z', 'n', 'a', kSizeLetter, '\0'};
static_assert(std::is_same_v<size_t, unsigned long> || std::is_same_v<size_t, unsigned int> ||
              std::is_same_v<size_t, unsigned long long>);

}  // namespace

void* operator new(size_t size) {
  static const auto next = Next<void* (*)(size_t)>(kNewName);
  if (RefusesMemory(size)) throw std::bad_alloc();
  return next(size);
}

void* operator new[](size_t size) {
  static const auto next = Next<void* (*)(size_t)>(kNewArrayName);
  if (RefusesMemory(size)) throw std::bad_alloc();
  return next(size);
}
