#include "testing/private_loopback.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test_support {

namespace {

std::string Failed(const std::string& step) { return step + ": " + std::strerror(errno); }

// Writes `text` to a file of /proc/self; empty on success.
std::string WriteProc(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return Failed(std::string("open ") + path);
  const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The message is made before close(), which could change errno.
  std::string error = whole ? "" : Failed(std::string("write ") + path);
  close(fd);
  return error;
}

}  // namespace

// The ids are read before unshare(), since inside a user namespace without a map they read as the
// overflow id. A map line such as "1000 1000 1" maps one id to itself. Linux lets an unprivileged
// process write gid_map only after setgroups is denied.
std::string EnterPrivateLoopback() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return Failed("unshare");
  // The same user and group inside, so that the processes started here
  // own and read files as before.
  if (std::string error = WriteProc("/proc/self/setgroups", "deny"); !error.empty()) return error;
  if (std::string error = WriteProc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
      !error.empty())
    return error;
  if (std::string error = WriteProc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
      !error.empty())
    return error;
  // A new network's loopback starts down.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failed("socket");
  // Zeroed, so the name stays terminated after the bounded copy.
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::string error;
  if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
    error = Failed("reading the loopback's flags");
  } else {
    // Adds to the flags just read, so the others stay as they were.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) error = Failed("bringing the loopback up");
  }
  close(fd);
  return error;
}

}  // namespace test_support
