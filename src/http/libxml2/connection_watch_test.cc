#include "src/http/libxml2/connection_watch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "testing/last_receipt.h"
#include "testing/server_process.h"

using test_support::ReceiveAll;
using test_support::ReceiveNumber;
using test_support::SendNumber;
using test_support::ServerProcess;
using test_support::TellsLastReceipt;

namespace http {

namespace {

using std::chrono::milliseconds;

// How long a read in these tests waits at most; far beyond any limit here.
constexpr std::chrono::seconds kReadBound{10};
// A silence limit that these tests never reach, and a response limit.
constexpr std::chrono::seconds kLong{30};

// A watch that has started; the test stops here if it could not.
std::unique_ptr<ConnectionWatch> Started(std::chrono::steady_clock::duration response_limit,
                                         std::chrono::steady_clock::duration silence_limit) {
  util::Result<std::unique_ptr<ConnectionWatch>> watch = ConnectionWatch::Start(response_limit, silence_limit);
  EXPECT_TRUE(watch.ok()) << watch.error();
  return watch.ok() ? std::move(watch.value()) : nullptr;
}

// What a read of `fd` gets: its byte, 0 at the end of the stream, -1 if
// nothing came within kReadBound.
int ReadOne(int fd) {
  char byte = 0;
  const ssize_t n = recv(fd, &byte, 1, 0);
  return n == 1 ? byte : static_cast<int>(n);
}

// A read of either end gives up after kReadBound, so that a deadline that
// never fires fails the test rather than hang it.
bool BoundReads(int fd) {
  const timeval bound{.tv_sec = kReadBound.count(), .tv_usec = 0};
  return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound) == 0;
}

// A listening socket on loopback, and connections to it. The server's ends
// are in a child process (ServerProcess), as a real server's are in
// another process: the test works them by their number.
class Loopback {
 public:
  Loopback() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 8), 0);
    socklen_t length = sizeof address_;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address_), &length);
    process_ = std::make_unique<ServerProcess>(listener, Serve);
  }

  // A connected client socket; `accepted` gets the number of the server's
  // end.
  int Connect(int* accepted) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address_), sizeof address_), 0);
    EXPECT_TRUE(BoundReads(client));
    *accepted = Ask(kAccept, -1);
    EXPECT_GE(*accepted, 0) << "the server could not accept the connection";
    return client;
  }

  // What send() of `byte` on the server's end `accepted` returned.
  int Send(int accepted, char byte) { return Ask(kSend, accepted, byte); }
  // What ReadOne() of the server's end `accepted` got.
  int Read(int accepted) { return Ask(kRead, accepted); }
  // Shuts down the sending side of the server's end `accepted`.
  void ShutDownWrite(int accepted) { Ask(kShutDownWrite, accepted); }

 private:
  enum Command : int64_t { kAccept, kSend, kRead, kShutDownWrite };

  int Ask(Command command, int accepted, char byte = 0) {
    for (int64_t number : {int64_t{command}, int64_t{accepted}, int64_t{byte}}) SendNumber(process_->control(), number);
    return static_cast<int>(ReceiveNumber(process_->control()));
  }

  // The child: carries out each command on the ends it accepted, until the
  // control socket ends.
  static void Serve(int listener, int control) {
    std::vector<int> accepted;
    int64_t command = 0;
    while (ReceiveAll(control, &command, sizeof command)) {
      const int64_t which = ReceiveNumber(control);
      const char byte = static_cast<char>(ReceiveNumber(control));
      const int fd = which >= 0 && static_cast<size_t>(which) < accepted.size() ? accepted[which] : -1;
      int64_t answer = 0;
      switch (command) {
        case kAccept:
          accepted.push_back(accept(listener, nullptr, nullptr));
          answer = BoundReads(accepted.back()) ? static_cast<int64_t>(accepted.size()) - 1 : -1;
          break;
        case kSend:
          answer = send(fd, &byte, 1, MSG_NOSIGNAL);
          break;
        case kRead:
          answer = ReadOne(fd);
          break;
        case kShutDownWrite:
          answer = shutdown(fd, SHUT_WR);
          break;
      }
      SendNumber(control, answer);
    }
    for (int fd : accepted) close(fd);
  }

  sockaddr_in address_{};
  std::unique_ptr<ServerProcess> process_;
};

TEST(ConnectionWatchTest, WakesAReadOnAConnectionMadeAfterIt) {
  Loopback server;
  const std::unique_ptr<ConnectionWatch> deadline = Started(milliseconds(300), kLong);
  ASSERT_NE(deadline, nullptr);
  int accepted = -1;
  const int client = server.Connect(&accepted);
  EXPECT_FALSE(deadline->passed());
  // Blocks until the deadline shuts the connection down.
  EXPECT_EQ(ReadOne(client), 0);
  EXPECT_TRUE(deadline->passed());
  close(client);
}

TEST(ConnectionWatchTest, LeavesOlderConnectionsAndTheServerSideAlone) {
  Loopback server;
  int older_accepted = -1;
  const int older = server.Connect(&older_accepted);
  int accepted = -1;
  int client = -1;
  {
    const std::unique_ptr<ConnectionWatch> deadline = Started(milliseconds(100), kLong);
    ASSERT_NE(deadline, nullptr);
    client = server.Connect(&accepted);
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_TRUE(deadline->passed());
  }
  // The older connection still carries bytes both ways.
  ASSERT_EQ(server.Send(older_accepted, 'x'), 1);
  EXPECT_EQ(ReadOne(older), 'x');
  ASSERT_EQ(send(older, "y", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(server.Read(older_accepted), 'y');
  // The server's end of the new one was not shut down: it can still send.
  EXPECT_EQ(server.Send(accepted, 'z'), 1);
  for (int fd : {older, client}) close(fd);
}

TEST(ConnectionWatchTest, ConnectionsMadeAfterItPassedAreShutDownToo) {
  Loopback server;
  const std::unique_ptr<ConnectionWatch> deadline = Started(milliseconds(50), kLong);
  ASSERT_NE(deadline, nullptr);
  std::this_thread::sleep_for(milliseconds(200));
  ASSERT_TRUE(deadline->passed());
  int accepted = -1;
  const int client = server.Connect(&accepted);
  EXPECT_EQ(ReadOne(client), 0);
  close(client);
}

TEST(ConnectionWatchTest, DestroyedInTimeItTouchesNothing) {
  Loopback server;
  int accepted = -1;
  int client = -1;
  const auto started = std::chrono::steady_clock::now();
  {
    const std::unique_ptr<ConnectionWatch> deadline = Started(kLong, kLong);
    ASSERT_NE(deadline, nullptr);
    client = server.Connect(&accepted);
    EXPECT_FALSE(deadline->passed());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "the wait was not stopped";
  ASSERT_EQ(server.Send(accepted, 'x'), 1);
  EXPECT_EQ(ReadOne(client), 'x');
  close(client);
}

TEST(ConnectionWatchTest, ShutsDownAConnectionSilentForTheSilenceLimit) {
  if (!TellsLastReceipt())
    GTEST_SKIP() << "this system does not tell when a connection last received data (TCP_INFO is short)";
  Loopback server;
  const std::unique_ptr<ConnectionWatch> watch = Started(kLong, milliseconds(300));
  ASSERT_NE(watch, nullptr);
  int accepted = -1;
  const int client = server.Connect(&accepted);
  // Blocks until the watch finds the connection silent.
  EXPECT_EQ(ReadOne(client), 0);
  EXPECT_TRUE(watch->silenced());
  EXPECT_FALSE(watch->passed());
  close(client);
}

// Silence is the server's: a connection that keeps receiving, or holds
// bytes its reader has not taken yet, is not silent.
TEST(ConnectionWatchTest, LeavesAConnectionThatReceivesOrHoldsUnreadBytes) {
  Loopback server;
  const std::unique_ptr<ConnectionWatch> watch = Started(kLong, milliseconds(500));
  ASSERT_NE(watch, nullptr);
  int accepted = -1;
  const int client = server.Connect(&accepted);
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(server.Send(accepted, 'x'), 1);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(ReadOne(client), 'x');
  }
  ASSERT_EQ(server.Send(accepted, 'y'), 1);
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_EQ(ReadOne(client), 'y');
  EXPECT_FALSE(watch->silenced());
  close(client);
}

// What a client that stopped waiting leaves behind: a connection still
// open, with nothing to read, quiet for a while. A server that closed, or
// sent what was not read yet, is not quiet, and neither is one that sent
// something lately.
TEST(ConnectionWatchTest, TellsAQuietConnectionFromAnEndedOrUnreadOne) {
  // Asked before the watch begins, which would watch the asking's own
  // connection.
  const bool tells_last_receipt = TellsLastReceipt();
  Loopback server;
  const std::unique_ptr<ConnectionWatch> watch = Started(kLong, kLong);
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->HoldsAQuietConnection(milliseconds(0))) << "no connection yet";
  int accepted = -1;
  const int client = server.Connect(&accepted);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(watch->HoldsAQuietConnection(milliseconds(200)));
  if (tells_last_receipt) {
    EXPECT_FALSE(watch->HoldsAQuietConnection(kLong)) << "quiet for less than asked";
  }
  ASSERT_EQ(server.Send(accepted, 'x'), 1);
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(watch->HoldsAQuietConnection(milliseconds(0))) << "a byte waits to be read";
  EXPECT_EQ(ReadOne(client), 'x');
  server.ShutDownWrite(accepted);
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(watch->HoldsAQuietConnection(milliseconds(0))) << "the server closed its side";
  close(client);
}

}  // namespace

}  // namespace http
