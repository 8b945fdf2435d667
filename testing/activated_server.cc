/*
 * Runs a server binary as a child process that inherits listening sockets at fixed descriptors,
 * and collects its exit status and standard error. The constructor forks and execs, keeping the
 * read end of a pipe whose write end becomes the child's descriptor 2. Running() reaps without
 * blocking, Wait() polls it while draining the pipe and kills at the deadline, and Stop() sends
 * SIGTERM before handing over to Wait(). They share reaped_: a reaped pid may be given to another
 * process, so no signal is sent once it is set.
 */
#include "testing/activated_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace test_support {

using util::UniqueFd;

namespace {

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

constexpr int kFirstPassed = 3;  // SD_LISTEN_FDS_START

}  // namespace

socklen_t LoopbackAddress(int family, uint16_t port, sockaddr_storage* address) {
  *address = sockaddr_storage{};
  if (family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    v4->sin_port = htons(port);
    return sizeof *v4;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
  v6->sin6_family = AF_INET6;
  v6->sin6_addr = in6addr_loopback;
  v6->sin6_port = htons(port);
  return sizeof *v6;
}

std::optional<LoopbackListener> LoopbackListener::Open(int family) {
  UniqueFd fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    if (family == AF_INET6 && (errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT)) return std::nullopt;
    Die("listener: socket");
  }
  if (family == AF_INET6) {
    const int only = 1;
    setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
  }
  sockaddr_storage address{};
  // Port 0 lets the kernel pick a free port at bind; getsockname then overwrites this same struct
  // with the chosen one.
  socklen_t length = LoopbackAddress(family, 0, &address);
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) {
    if (family == AF_INET6) return std::nullopt;
    Die("listener: bind");
  }
  if (listen(fd.get(), 128) != 0) Die("listener: listen");
  if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) Die("listener: getsockname");
  const uint16_t port = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port)
                                          : ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return LoopbackListener(std::move(fd), family, port);
}

ActivatedServer::ActivatedServer(const std::string& binary, const std::vector<int>& passed,
                                 const std::vector<std::string>& arguments, Recipient recipient,
                                 const std::vector<std::string>& environment) {
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) Die("server: pipe2");
  std::vector<std::string> argv_strings = {binary};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into argv_strings, which must not change from here until execv.
  for (std::string& argument : argv_strings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) Die("server: fork");
  if (pid_ == 0) {
    // Out of the way of 3, 4, ... first, as copies closed on exec: just
    // above them, which fits a low descriptor limit that a test set.
    std::vector<int> moved;
    const int above = kFirstPassed + static_cast<int>(passed.size());
    // With two sockets `above` is 5, so the copies land at 5 or higher and filling 3 and 4 cannot
    // overwrite one still to be moved. dup2 leaves close-on-exec off, so only the final
    // descriptors survive execv.
    for (int fd : passed) moved.push_back(fcntl(fd, F_DUPFD_CLOEXEC, above));
    // Must precede the loop below, which could overwrite the pipe's write end if that sits at 3 or
    // 4.
    if (dup2(errors[1], 2) < 0) _exit(126);
    for (size_t i = 0; i < moved.size(); ++i)
      if (moved[i] < 0 || dup2(moved[i], kFirstPassed + static_cast<int>(i)) < 0) _exit(126);
    // The test process has no other thread, so the environment is safe
    // to change here.
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDNAMES");
    if (!passed.empty()) {
      setenv("LISTEN_FDS", std::to_string(passed.size()).c_str(), 1);
      // exec keeps the pid, so getpid() in the child is already the server's; getppid() is the
      // test process.
      const pid_t named = recipient == Recipient::kTheServer ? getpid() : getppid();
      setenv("LISTEN_PID", std::to_string(named).c_str(), 1);
    }
    for (const std::string& variable : environment) {
      const size_t equals = variable.find('=');
      setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(errors[1]);
  errors_ = UniqueFd(errors[0]);
  // Without this, read() in DrainErrors() would block while the child is silent, and Wait() could
  // overrun its limit.
  fcntl(errors_.get(), F_SETFL, O_NONBLOCK);
}

ActivatedServer::~ActivatedServer() {
  if (!reaped_) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void ActivatedServer::DrainErrors() {
  char buffer[4096];
  for (ssize_t n; (n = read(errors_.get(), buffer, sizeof buffer)) > 0;)
    errors_read_.append(buffer, static_cast<size_t>(n));
}

bool ActivatedServer::Running() {
  if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

Exit ActivatedServer::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running() && std::chrono::steady_clock::now() < deadline) {
    // Draining each round keeps a child that fills the pipe from blocking on its write and never
    // exiting.
    DrainErrors();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!reaped_) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    killed_ = true;
  }
  // Picks up what the child wrote after the last round; the pipe keeps it after the writer is
  // gone.
  DrainErrors();
  Exit exit;
  // The kill above leaves status_ at 0, which would read as a normal exit with status 0, hence the
  // test of killed_.
  if (!killed_ && WIFEXITED(status_)) exit.status = WEXITSTATUS(status_);
  exit.errors = errors_read_;
  return exit;
}

Exit ActivatedServer::Stop(std::chrono::milliseconds limit) {
  if (Running()) kill(pid_, SIGTERM);
  return Wait(limit);
}

}  // namespace test_support
