/*
 * Forks a child that serves a listening socket and ties it to the parent with a Unix stream socket
 * pair, over which both exchange raw bytes, numbers and texts. The number and text functions rest
 * on SendAll and ReceiveAll, which loop until the whole size has passed. Nothing in the stream
 * marks what comes next, so each side must read in the order the other wrote. Closing the parent's
 * end is the signal to stop, and the destructor then reaps the child.
 */
#include "testing/server_process.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace test_support {

namespace {

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

// Closes every descriptor of the process but the standard streams and
// `kept`: the child holds no window, display or other server of the
// parent's.
void CloseAllBut(int kept_a, int kept_b) {
  // Collected first and closed afterwards, since closing while readdir walks the directory would
  // change what it lists.
  std::vector<int> open;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(dir)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (*end == '\0' && end != entry->d_name && fd != dirfd(dir)) open.push_back(static_cast<int>(fd));
    }
    closedir(dir);
  }
  for (int fd : open)
    if (fd > 2 && fd != kept_a && fd != kept_b) close(fd);
}

}  // namespace

ServerProcess::ServerProcess(int listener, const Serve& serve) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) Die("server process: socketpair");
  child_ = fork();
  if (child_ < 0) Die("server process: fork");
  if (child_ == 0) {
    close(ends[0]);
    CloseAllBut(listener, ends[1]);
    serve(listener, ends[1]);
    // Nothing of the parent's (its tests, its exit handlers) runs here.
    _exit(0);
  }
  // Once only the child holds this end, its death reads here as the end of the stream, not as
  // endless silence.
  close(ends[1]);
  close(listener);
  control_ = ends[0];
}

ServerProcess::~ServerProcess() {
  // Must come before the wait: the child serves until this socket ends.
  close(control_);
  while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void SendAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error that Die can report, instead of a SIGPIPE.
    const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Die("server process: send");
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

bool ReceiveAll(int fd, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = recv(fd, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Die("server process: recv");
    if (n == 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SendNumber(int fd, int64_t number) { SendAll(fd, &number, sizeof number); }

int64_t ReceiveNumber(int fd) {
  int64_t number = 0;
  if (!ReceiveAll(fd, &number, sizeof number)) {
    std::fputs("server process: the other end closed\n", stderr);
    std::abort();
  }
  return number;
}

void SendText(int fd, const std::string& text) {
  // "abc" travels as the eight-byte number 3 and then three bytes; an empty text is the number 0
  // alone.
  SendNumber(fd, static_cast<int64_t>(text.size()));
  SendAll(fd, text.data(), text.size());
}

std::string ReceiveText(int fd) {
  std::string text(static_cast<size_t>(ReceiveNumber(fd)), '\0');
  if (!ReceiveAll(fd, text.data(), text.size())) {
    std::fputs("server process: the other end closed\n", stderr);
    std::abort();
  }
  return text;
}

}  // namespace test_support
