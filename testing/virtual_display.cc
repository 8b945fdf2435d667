#include "testing/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace test_support {

using util::Result;

namespace {

// The descriptor that Spawn gives a child for `fd`: the first one after the
// standard streams that is not `fd` itself.
int KeptAs(int fd) { return fd == 3 ? 4 : 3; }

// Starts `argv` with `input` (unless -1) as its standard input and `keep`
// (unless -1) open in it as descriptor KeptAs(keep); -1 if it cannot fork.
// The child ends with this process, should it crash: no server is left
// behind. A command that cannot be run exits 127.
pid_t Spawn(const std::vector<std::string>& argv, int input, int keep) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Only calls that are safe between fork and exec.
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
  if (input >= 0) dup2(input, 0);
  // The server's and xrdb's chatter would only fill the test's output.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  // dup2 leaves the copy open across exec; the pipe was made close-on-exec.
  if (keep >= 0) dup2(keep, KeptAs(keep));
  execvp(args[0], args.data());
  _exit(127);
}

// The exit status of `pid` once it ends; -1 if it did not exit normally.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Result<std::unique_ptr<VirtualDisplay>> VirtualDisplay::Start(int width, int height, int dpi,
                                                              const std::string& resources) {
  using Made = Result<std::unique_ptr<VirtualDisplay>>;
  // Xvfb picks a display number no server has and writes it to the
  // descriptor -displayfd names once it takes clients.
  int number_pipe[2];
  if (pipe2(number_pipe, O_CLOEXEC) != 0) return Made::Fail(std::string("pipe: ") + std::strerror(errno));
  const int fd_in_server = KeptAs(number_pipe[1]);
  const pid_t server = Spawn({"Xvfb", "-displayfd", std::to_string(fd_in_server), "-screen", "0",
                              std::to_string(width) + "x" + std::to_string(height) + "x24", "-dpi", std::to_string(dpi),
                              "-nolisten", "tcp", "-noreset"},
                             -1, number_pipe[1]);
  close(number_pipe[1]);
  if (server < 0) {
    close(number_pipe[0]);
    return Made::Fail(std::string("fork: ") + std::strerror(errno));
  }
  std::string number;
  for (char c = 0; number.size() < 16;) {
    pollfd ready{number_pipe[0], POLLIN, 0};
    // A loaded machine starts a server late, but not this late.
    if (poll(&ready, 1, 30000) <= 0 || read(number_pipe[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(number_pipe[0]);
  std::unique_ptr<VirtualDisplay> display(new VirtualDisplay(server, ":" + number));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
    return Made::Fail("Xvfb did not say which display it took: it is missing or failed");
  if (!resources.empty()) {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) return Made::Fail(std::string("pipe: ") + std::strerror(errno));
    // Without the C preprocessor, which a system need not have.
    const pid_t xrdb = Spawn({"xrdb", "-display", display->name(), "-nocpp", "-merge"}, input[0], -1);
    close(input[0]);
    const bool written =
        xrdb >= 0 && write(input[1], resources.data(), resources.size()) == static_cast<ssize_t>(resources.size());
    close(input[1]);
    if (xrdb < 0) return Made::Fail(std::string("fork: ") + std::strerror(errno));
    const int status = WaitFor(xrdb);
    if (status == 127) return Made::Fail("xrdb could not be run (Debian's x11-xserver-utils has it)");
    if (status != 0 || !written) return Made::Fail("xrdb could not merge " + resources);
  }
  return Made::Ok(std::move(display));
}

VirtualDisplay::~VirtualDisplay() {
  kill(server_, SIGTERM);
  WaitFor(server_);
}

}  // namespace test_support
