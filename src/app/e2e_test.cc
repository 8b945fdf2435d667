// The built program, used as a person uses it: a real window on the X
// display, typed into and clicked with xdotool, its result read back through
// the X selection.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/app/word_list.h"
#include "src/http/http_failures.h"
#include "src/http/proxy_bypass.h"
#include "testing/library_markup.h"
#include "testing/private_loopback.h"
#include "testing/test_http_server.h"
#include "testing/virtual_display.h"

using test_support::EnterPrivateLoopback;
using test_support::LibraryNames;
using test_support::PortIsFree;
using test_support::Reply;
using test_support::TestHttpServer;
using test_support::UnusedPort;
using test_support::VirtualDisplay;

extern char** environ;

namespace app {

namespace {

struct Outcome {
  int status = -1;  // exit status, or -1 if it did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// A child process whose standard output and error are collected.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    // Our environment, which the test main has cleared of proxy settings,
    // then the extra entries.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.push_back(*e);
    for (const std::string& e : extra_env) env_strings.push_back(e);
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env_strings) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_reader_ = std::thread([this, fd = out[0]] { Drain(fd, &outcome_.out); });
    err_reader_ = std::thread([this, fd = err[0]] { Drain(fd, &outcome_.err); });
  }

  ~Child() {
    if (pid_ > 0 && !waited_) kill(pid_, SIGKILL);
    Wait();
  }

  bool started() const { return pid_ > 0; }

  // Waits for the child to end and returns what it did. A child still
  // running after `limit` is killed, and its outcome has no exit status.
  Outcome Wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
    if (!waited_) {
      waited_ = true;
      int status = 0;
      const auto deadline = std::chrono::steady_clock::now() + limit;
      pid_t ended = 0;
      while (pid_ > 0 && (ended = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (pid_ > 0 && ended == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      } else if (ended == pid_ && WIFEXITED(status)) {
        outcome_.status = WEXITSTATUS(status);
      }
      out_reader_.join();
      err_reader_.join();
    }
    return outcome_;
  }

 private:
  static void Drain(int fd, std::string* into) {
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) into->append(buffer, static_cast<size_t>(n));
    close(fd);
  }

  pid_t pid_ = -1;
  bool waited_ = false;
  Outcome outcome_;
  std::thread out_reader_, err_reader_;
};

Outcome RunCommand(const std::vector<std::string>& argv) { return Child(argv, {}).Wait(); }

// xdotool, which must succeed.
void Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  Outcome done = RunCommand(argv);
  ASSERT_EQ(done.status, 0) << "xdotool failed: " << done.err;
}

// Repeats `probe` until it returns true or `limit` passes. The limit is
// generous: ./test builds other trees while the suites run, and a loaded
// machine starts the window late.
template <typename Probe>
bool WaitFor(Probe probe, std::chrono::seconds limit = std::chrono::seconds(45)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (probe()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

const std::string kTitle = "域名生成器";

// The pointer moved to the centre of the control named `control`, where
// window-tool finds it at the desktop's scale, and a click there.
std::vector<std::string> ClickOn(const std::string& control) {
  const Outcome found = RunCommand({WINDOW_TOOL_BINARY, "centre", kTitle, control});
  EXPECT_EQ(found.status, 0) << "window-tool found no " << control << ": " << found.err;
  std::istringstream centre(found.out);
  std::string x, y;
  centre >> x >> y;
  return {"mousemove", x, y, "click", "1"};
}

// Selects all of the text area, as a person would, and reads the selection.
std::string SelectAllNames() {
  Xdotool(ClickOn("names_text"));
  Xdotool({"key", "ctrl+slash"});
  return RunCommand({"xclip", "-o", "-selection", "primary"}).out;
}

// The test's server where the program fetches its built-in address, and
// what the program's environment needs for the fetch to reach it.
struct BuiltInServer {
  std::unique_ptr<TestHttpServer> server;
  std::vector<std::string> environment;
  std::string why_not;  // empty when the server is there
};

// A loopback address is served at its own port: in a network of the
// test's own, so that whatever the machine runs there (the installed
// package's socket, say) is not in the way; and where the system allows
// no such network, on the machine's port if it is free. A user's proxy
// setting, which no fetch for loopback takes, is set to a dead proxy. Any
// other host is reached through a proxy setting that names the server.
BuiltInServer ServeTheBuiltInAddress() {
  BuiltInServer built_in;
  const http::Peer peer = http::PeerOf(kWordListAddress, 80);
  if (!http::IsLoopback(peer.host)) {
    built_in.server = std::make_unique<TestHttpServer>();
    built_in.environment = {"http_proxy=" + built_in.server->base() + "/"};
    return built_in;
  }
  // Only a display reached through a socket file stays in reach from a
  // network of the test's own.
  const char* display = std::getenv("DISPLAY");
  std::string no_network = "the display " + std::string(display ? display : "") + " is not local";
  if (display != nullptr && display[0] == ':') no_network = EnterPrivateLoopback();
  if (!no_network.empty() && !PortIsFree(peer.port)) {
    built_in.why_not = "port " + std::to_string(peer.port) + " is taken, and a network of the test's own " +
                       "could not be made (" + no_network + ")";
    return built_in;
  }
  built_in.server = std::make_unique<TestHttpServer>(peer.port);
  built_in.environment = {"http_proxy=http://127.0.0.1:" + std::to_string(UnusedPort()) + "/"};
  return built_in;
}

// Starts the program on the display that DISPLAY names, uses it as a
// person would, reads the names back and closes the window. The pointer
// is aimed where window-tool finds each control.
void TypeChoosePressAndRead(const BuiltInServer& built_in, const std::string& document) {
  TestHttpServer& server = *built_in.server;
  const size_t requests_before = server.requests().size();
  Child program({DOMAIN_NAMES_BINARY}, built_in.environment);
  ASSERT_TRUE(program.started());
  if (!WaitFor([] { return RunCommand({WINDOW_TOOL_BINARY, "exists", kTitle}).status == 0; })) {
    // Whether the program had ended, and what it said, tell a crash from a hang.
    const Outcome gone = program.Wait(std::chrono::seconds(0));
    FAIL() << "the window did not appear; the program "
           << (gone.status >= 0 ? "had exited with status " + std::to_string(gone.status)
                                : std::string("was still running, or died of a signal"))
           << "; its standard error:\n"
           << gone.err;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  Xdotool(ClickOn("keyword_entry"));
  Xdotool({"type", "--delay", "30", "abc"});
  Xdotool(ClickOn("letter_count_box"));  // opens the list
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Xdotool({"key", "--delay", "50", "Down", "Down", "Return"});  // from 1 to 3
  Xdotool(ClickOn("behind_button"));
  Xdotool(ClickOn("generate_button"));
  ASSERT_TRUE(WaitFor([&] { return server.requests().size() == requests_before + 1; })) << "no request was made";

  // Select the whole result and read it back from the X selection.
  const std::string expected = LibraryNames(document, "abc", /*in_front=*/false, 3);
  ASSERT_NE(expected.find("\ncatabc\n"), std::string::npos) << expected;
  std::string selected;
  EXPECT_TRUE(WaitFor([&] {
    selected = SelectAllNames();
    return selected == expected + "\n";
  })) << "selected: "
      << selected;

  Outcome closed;
  ASSERT_EQ(RunCommand({WINDOW_TOOL_BINARY, "close", kTitle}).status, 0);
  closed = program.Wait();
  EXPECT_EQ(closed.status, 0) << closed.err;
  EXPECT_EQ(closed.err, "") << "a successful session reports nothing";
}

// On the test's display, and on one of its own whose desktop draws at
// twice the size (Xft.dpi 192), where every control is somewhere else.
TEST(EndToEndTest, TypeChoosePressAndReadTheNames) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "./test provides a display with Xvfb";
  const std::string display = std::getenv("DISPLAY");
  BuiltInServer built_in = ServeTheBuiltInAddress();
  ASSERT_EQ(built_in.why_not, "");
  const std::string document = "Cat\ndog\nOx\nSUN\nsun\n2022\nb2b\n";
  built_in.server->set_reply(Reply::Ok(document));
  TypeChoosePressAndRead(built_in, document);

  util::Result<std::unique_ptr<VirtualDisplay>> scaled = VirtualDisplay::Start(2048, 2048, 96, "Xft.dpi: 192\n");
  ASSERT_TRUE(scaled.ok()) << scaled.error();
  SCOPED_TRACE("at scale 2, on " + scaled.value()->name());
  // What the test starts finds the display by this.
  setenv("DISPLAY", scaled.value()->name().c_str(), 1);
  TypeChoosePressAndRead(built_in, document);
  setenv("DISPLAY", display.c_str(), 1);
}

TEST(EndToEndTest, WithoutADisplayStartUpFails) {
  Outcome done = Child({"env", "-u", "DISPLAY", DOMAIN_NAMES_BINARY}, {}).Wait();
  EXPECT_EQ(done.status, 1);
  EXPECT_NE(done.err.find("Start-up failed: could not create the window"), std::string::npos) << done.err;
  EXPECT_NE(done.err.find("display"), std::string::npos) << done.err;
}

}  // namespace

}  // namespace app
