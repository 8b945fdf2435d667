// word-list-server: serves one file over HTTP on the listening sockets that
// systemd passes (a socket unit with Accept=no), and exits once it has had
// no connection for a while; systemd keeps listening meanwhile and starts
// it again for the next one. Exit status 0 when it exits idle or on
// SIGTERM, 2 when it cannot start, 1 when its loop fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/options.h"
#include "server/server.h"
#include "server/site.h"
#include "util/unique_fd.h"

using util::Result;
using util::UniqueFd;

namespace {

constexpr int kCannotStart = 2;

int CannotStart(const std::string& why) {
  std::fprintf(stderr, "word-list-server: %s\n", why.c_str());
  return kCannotStart;
}

// The listening sockets that systemd passed, made non-blocking. Fails when
// there are none, one is no listening stream socket, or the check of one
// fails.
Result<std::vector<UniqueFd>> PassedListeners() {
  using Listeners = Result<std::vector<UniqueFd>>;
  // Unset LISTEN_FDS and LISTEN_PID: they were meant for this process only.
  const int count = sd_listen_fds(1);
  if (count < 0) return Listeners::Fail(std::string("cannot take the passed sockets: ") + std::strerror(-count));
  if (count == 0)
    return Listeners::Fail(
        "no listening socket was passed; it is started by systemd's socket unit, "
        "which listens for it");
  std::vector<UniqueFd> listeners;
  for (int fd = SD_LISTEN_FDS_START; fd < SD_LISTEN_FDS_START + count; ++fd) listeners.emplace_back(fd);
  for (const UniqueFd& listener : listeners) {
    const int is_socket = sd_is_socket(listener.get(), AF_UNSPEC, SOCK_STREAM, 1);
    if (is_socket < 0)
      return Listeners::Fail("cannot check descriptor " + std::to_string(listener.get()) +
                             " that systemd passed: " + std::strerror(-is_socket));
    if (is_socket == 0)
      return Listeners::Fail("descriptor " + std::to_string(listener.get()) +
                             " that systemd passed is not a listening stream socket (Accept=no)");
    const int flags = fcntl(listener.get(), F_GETFL);
    if (flags < 0 || fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0)
      return Listeners::Fail("cannot make descriptor " + std::to_string(listener.get()) +
                             " non-blocking: " + std::strerror(errno));
  }
  return Listeners::Ok(std::move(listeners));
}

}  // namespace

int main(int argc, char** argv) {
  // Taken by the loop's signalfd; blocked from the start so that an early
  // SIGTERM still ends the server with status 0.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  // A client gone away fails a send (MSG_NOSIGNAL); nothing else may kill us.
  signal(SIGPIPE, SIG_IGN);

  Result<server::Options> options =
      server::ParseOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!options.ok()) {
    std::fprintf(stderr, "word-list-server: %s\n%s", options.error().c_str(), server::Usage().c_str());
    return kCannotStart;
  }
  if (options.value().help) {
    std::fputs(server::Usage().c_str(), stdout);
    return 0;
  }
  Result<std::vector<UniqueFd>> listeners = PassedListeners();
  if (!listeners.ok()) return CannotStart(listeners.error());
  const Result<server::Site> site = server::LoadSite(options.value().url_path, options.value().file);
  if (!site.ok()) return CannotStart(site.error());

  server::Limits limits;
  limits.idle_exit = options.value().idle_exit;
  limits.client.timeout = options.value().client_timeout;
  limits.client.linger = std::min(server::kLinger, options.value().client_timeout);
  Result<std::unique_ptr<server::Server>> server =
      server::Server::Start(std::move(listeners.value()), site.value(), limits);
  if (!server.ok()) return CannotStart(server.error());
  const Result<server::Ending> ending_of_run = server.value()->Run();
  if (!ending_of_run.ok()) {
    std::fprintf(stderr, "word-list-server: %s\n", ending_of_run.error().c_str());
    return 1;
  }
  return 0;
}
