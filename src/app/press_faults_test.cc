// A press whose system calls fail: the press runs as a program of its own
// (testing/fault_press.cc) against the test's loopback server, with
// testing/fault_injection.cc preloaded to fail one of its socket calls with
// an errno, as the system would. An interrupted call is ridden out, and the
// press shows the names it shows without the fault; any other fault fails
// the press with the sentence that says what happened, the same whichever
// client the build has.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/app/press.h"
#include "src/app/word_list.h"
#include "testing/http_client_name.h"
#include "testing/last_receipt.h"
#include "testing/test_http_server.h"

using test_support::HttpClientName;
using test_support::Reply;
using test_support::TestHttpServer;

extern char** environ;

namespace app {

namespace {

// The limits the press is held to: short, so that a fault that left the
// press waiting would show as a silence in a few seconds, not a minute.
constexpr char kSilenceSeconds[] = "3";
constexpr char kResponseSeconds[] = "10";

struct Pressed {
  int status = -1;  // the exit status, or -1 when the press did not exit
  std::string out;  // the names, one a line, or the failure's sentence
};

// Runs the press of `address` with `environment` added to the test's.
Pressed Press(const std::string& address, const std::vector<std::string>& environment) {
  std::vector<std::string> strings;
  for (char** e = environ; *e != nullptr; ++e) strings.push_back(*e);
  strings.insert(strings.end(), environment.begin(), environment.end());
  std::vector<char*> env;
  for (std::string& e : strings) env.push_back(e.data());
  env.push_back(nullptr);
  std::string binary = FAULT_PRESS_BINARY, silence = kSilenceSeconds, response = kResponseSeconds, target = address;
  char* argv[] = {binary.data(), target.data(), silence.data(), response.data(), nullptr};
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  Pressed pressed;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) pressed.out.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) pressed.status = WEXITSTATUS(status);
  return pressed;
}

// The environment that fails `call`'s calls from the `when`th ("2", or "2+"
// for that one and all after it) with `error`. The library is preloaded
// after AddressSanitizer's runtime, which it asks not to mind.
std::vector<std::string> Fault(const std::string& call, int error, const std::string& when) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + FAULT_INJECTION_LIBRARY,
          "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0",
          "FAULT_CALL=" + call, "FAULT_ERRNO=" + std::to_string(error), "FAULT_WHEN=" + when};
}

// The environment that refuses allocations of at least `size` bytes from
// the `when`th on.
std::vector<std::string> MemoryRefused(size_t size, const std::string& when) {
  std::vector<std::string> environment = Fault("new", ENOMEM, when);
  environment.push_back("FAULT_SIZE=" + std::to_string(size));
  return environment;
}

// A list long enough that its body takes many reads, so that a fault
// injected into a later one falls in the middle of the body.
std::string LongList() {
  std::string list;
  for (int i = 0; list.size() < (size_t{1} << 20); ++i) list += "word" + std::to_string(i % 1000) + "\n";
  return list;
}

class PressFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.set_reply(Reply::Ok(LongList()));
    Pressed plain = Press(address(), {});
    ASSERT_EQ(plain.status, 0) << plain.out;
    names_ = plain.out;
    ASSERT_NE(names_.find("\nkword99\n"), std::string::npos) << names_.substr(0, 200);
  }

  std::string address() const { return server_.base() + kWordListPath; }
  // The GETs the server has received; a connection closed before its
  // request came counts as none.
  size_t Gets() const {
    size_t gets = 0;
    for (const std::string& request : server_.requests()) gets += request.rfind("GET ", 0) == 0 ? 1 : 0;
    return gets;
  }
  std::string Failed(const std::string& cause) const {
    return "Could not fetch the word list from " + address() + ": " + cause + ".\n";
  }
  std::string NotConnected(int error) const {
    return "no connection could be made to 127.0.0.1 port " + std::to_string(server_.port()) + " (" +
           std::strerror(error) + ")";
  }

  TestHttpServer server_;
  std::string names_;  // what the press shows without a fault
};

TEST_F(PressFaultsTest, AnInterruptedCallIsRiddenOut) {
  struct Case {
    const char* call;
    const char* when;
    bool before_the_request;  // whether nothing of the request had been sent
  };
  // poll() waits first for the connection on either client; the reads of
  // the head come first, then those of the body.
  const Case cases[] = {
      {"connect", "1", true}, {"poll", "1", true},  {"poll", "2", false}, {"poll", "5", false},
      {"send", "1", true},    {"recv", "1", false}, {"recv", "2", false}, {"recv", "5", false},
  };
  for (const Case& c : cases) {
    const size_t gets_before = Gets();
    Pressed pressed = Press(address(), Fault(c.call, EINTR, c.when));
    const std::string which = std::string(c.call) + "() interrupted, call " + c.when + ", " + HttpClientName();
    EXPECT_EQ(pressed.status, 0) << which << ": " << pressed.out;
    EXPECT_TRUE(pressed.out == names_) << which << ": " << pressed.out.substr(0, 300);
    // Connecting again for a request that was never sent is still one.
    if (c.before_the_request) {
      EXPECT_EQ(Gets(), gets_before + 1) << which;
    }
  }
}

TEST_F(PressFaultsTest, AFailedCallIsToldWithTheSystemsReason) {
  struct Case {
    const char* call;
    int error;
    const char* when;
    std::string cause;
  };
  const std::string port = std::to_string(server_.port());
  const Case cases[] = {
      {"socket", EMFILE, "1+", NotConnected(EMFILE)},
      // Every connection is refused, times out or finds no way: the
      // program's own check of the server meets the same.
      {"connect", ECONNREFUSED, "1+", "the connection to 127.0.0.1 port " + port + " was refused"},
      {"connect", ETIMEDOUT, "1+", NotConnected(ETIMEDOUT)},
      {"connect", ENETUNREACH, "1+", NotConnected(ENETUNREACH)},
      {"connect", EHOSTUNREACH, "1+", NotConnected(EHOSTUNREACH)},
      // Interrupted every time: more than a press rides out.
      {"connect", EINTR, "1+", NotConnected(EINTR)},
      {"send", EPIPE, "1", "the server closed the connection before the request was sent"},
      {"send", ECONNRESET, "1", "the connection was reset before the request was sent"},
      {"send", EIO, "1", "the request could not be sent (" + std::string(std::strerror(EIO)) + ")"},
      {"send", ENOBUFS, "1", "the request could not be sent (" + std::string(std::strerror(ENOBUFS)) + ")"},
      // In the head, and in the body.
      {"recv", EIO, "1", "reading the response failed (" + std::string(std::strerror(EIO)) + ")"},
      {"recv", EIO, "2", "reading the response failed (" + std::string(std::strerror(EIO)) + ")"},
      {"recv", EIO, "5", "reading the response failed (" + std::string(std::strerror(EIO)) + ")"},
      {"recv", ENOMEM, "5", "reading the response failed (" + std::string(std::strerror(ENOMEM)) + ")"},
  };
  for (const Case& c : cases) {
    Pressed pressed = Press(address(), Fault(c.call, c.error, c.when));
    const std::string which = std::string(c.call) + "() failing with " + std::strerror(c.error) + ", call " + c.when +
                              ", " + HttpClientName();
    EXPECT_EQ(pressed.status, 1) << which << ": " << pressed.out.substr(0, 300);
    // The report's first line; libxml2's messages may follow it.
    EXPECT_EQ(pressed.out.substr(0, pressed.out.find('\n') + 1), Failed(c.cause)) << which;
  }
}

// The stream ending after the first read brought part of the head: told
// as a head cut short, which libxml2's client, keeping nothing of what it
// read, cannot tell from an answer that is not HTTP. Where the system does
// not say whether data came (qemu-user), neither client tells it from no
// answer at all.
TEST_F(PressFaultsTest, AHeadCutShortIsToldSo) {
  // The rest of the status line comes long after its start, so that the
  // first read brings no more than that, however late it is made.
  server_.set_reply(Reply{"HTTP/1.", false, std::chrono::milliseconds(0), "1 200 OK\r\n\r\n", std::chrono::seconds(2)});
  const bool libcurl = std::string(HttpClientName()) == "libcurl";
  const std::string cause = !test_support::TellsReceivedData()
                                ? (libcurl ? "the server closed the connection before any answer came"
                                           : "no HTTP answer came from the server")
                            : libcurl ? "the server's answer ended part way through its head"
                                      : "the server's answer was not HTTP, or ended part way through its head";
  Pressed pressed = Press(address(), Fault("recv", 0, "2"));
  EXPECT_EQ(pressed.status, 1) << HttpClientName() << ": " << pressed.out.substr(0, 300);
  EXPECT_EQ(pressed.out.substr(0, pressed.out.find('\n') + 1), Failed(cause)) << HttpClientName();
}

// No thread to be had, for any part of the press that starts one (the
// word pass and the ordering of the words, and the watch over libxml2's
// client): the press goes on on one thread, with the same names.
TEST_F(PressFaultsTest, AThreadRefusedLeavesTheNamesAsTheyAre) {
  struct Case {
    int error;
    const char* when;
  };
  // Which thread is which depends on the client and on the CPUs the press
  // may run on; every one of the first three, and all of them, are refused.
  const Case cases[] = {{EAGAIN, "1"}, {EAGAIN, "2"}, {EAGAIN, "3"}, {EAGAIN, "1+"}, {EPERM, "1+"}};
  for (const Case& c : cases) {
    Pressed pressed = Press(address(), Fault("pthread_create", c.error, c.when));
    const std::string which =
        std::string("thread ") + c.when + " refused with " + std::strerror(c.error) + ", " + HttpClientName();
    EXPECT_EQ(pressed.status, 0) << which << ": " << pressed.out.substr(0, 300);
    EXPECT_TRUE(pressed.out == names_) << which << ": " << pressed.out.substr(0, 300);
  }
}

// Memory refused to the largest allocations, of a MiB or more on a 64-bit
// machine, which on a list of many short words are the word pass's set of
// them, then the lines written: the press fails whole, with a sentence,
// and gives no names (the window keeps the ones it shows).
TEST_F(PressFaultsTest, MemoryRefusedFailsThePressWhole) {
  std::string list;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'z'; ++b)
      for (char c = 'a'; c <= 'z'; ++c) list += std::string{a, b, c, '\n'};
  server_.set_reply(Reply::Ok(list));
  const std::string made =
      "Could not make the names from the word list at " + address() + ": the program ran out of memory.\n";
  const std::string written = std::string(kNoMemoryForTheLines) + "\n";
  struct Case {
    const char* when;
    const std::string& said;
  };
  const Case cases[] = {{"1", made}, {"1+", made}, {"2+", written}};
  // A MiB where a string takes 32 bytes (64-bit), less where it takes
  // fewer (24 on 32-bit machines): the lines' strings, which grow past it
  // as they are written, then still make the second of these allocations.
  const size_t large = (size_t{1} << 20) / 32 * sizeof(std::string);
  for (const Case& c : cases) {
    Pressed pressed = Press(address(), MemoryRefused(large, c.when));
    const std::string which = std::string("allocation ") + c.when + " refused, " + HttpClientName();
    EXPECT_EQ(pressed.status, 1) << which << ": " << pressed.out.substr(0, 300);
    EXPECT_EQ(pressed.out, c.said) << which;
  }
}

}  // namespace

}  // namespace app
