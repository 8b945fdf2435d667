// startup-bench RUNS TITLE COMMAND [ARG...]: starts COMMAND RUNS times, one
// after another, and times each run from just before its exec to the moment
// a window titled TITLE is mapped on the display; then ends the command
// (SIGTERM). Prints "best SECONDS median SECONDS". Exits 0; 1 if a run fails
// (the command exits, or maps no such window within 30 s); 2 on a usage or
// display error. For ./bench --startup, which sets the program beside a bare
// wish of the same Tk.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "testing/window_tool/window_titles.h"

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while we look; one that vanished is simply skipped.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Runs `command` once; the seconds from the exec to the map of a window
// titled `title`, or nothing (with the reason on standard error).
std::optional<double> TimeOneStart(Display* display, const std::string& title, char** command) {
  XSync(display, True);  // forget what earlier runs left in the queue
  const Clock::time_point started = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("startup-bench: fork");
    return std::nullopt;
  }
  if (child == 0) {
    execvp(command[0], command);
    std::perror("startup-bench: exec");
    _exit(127);
  }
  std::optional<double> took;
  const Clock::time_point give_up = started + std::chrono::seconds(30);
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  while (!took && Clock::now() < give_up) {
    poll(&connection, 1, 20);
    while (!took && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      const Clock::time_point now = Clock::now();
      if (event.type != MapNotify) continue;
      std::vector<Window> found;
      window_titles::FindTitled(display, event.xmap.window, title, &found);
      if (!found.empty()) took = std::chrono::duration<double>(now - started).count();
    }
    int status = 0;
    if (!took && waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "startup-bench: %s ended (%s %d) before showing \"%s\"\n", command[0],
                   WIFEXITED(status) ? "exit status" : "signal",
                   WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), title.c_str());
      return std::nullopt;
    }
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (!took) std::fprintf(stderr, "startup-bench: %s showed no window \"%s\" within 30 s\n", command[0], title.c_str());
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc >= 4 ? std::atoi(argv[1]) : 0;
  if (runs < 1) {
    std::fprintf(stderr, "usage: startup-bench RUNS TITLE COMMAND [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "startup-bench: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  // Top-level windows are the root's children: their maps come to us.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  std::vector<double> seconds;
  for (int run = 0; run < runs; ++run) {
    const std::optional<double> took = TimeOneStart(display, argv[2], argv + 3);
    if (!took) {
      XCloseDisplay(display);
      return 1;
    }
    seconds.push_back(*took);
  }
  XCloseDisplay(display);
  std::sort(seconds.begin(), seconds.end());
  std::printf("best %.4f median %.4f\n", seconds.front(), seconds[seconds.size() / 2]);
  return 0;
}
