#include "src/connection_watch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "src/tcp_receipt.h"

namespace {

using std::chrono::milliseconds;

// How long a read in these tests waits at most; far beyond any limit here.
constexpr std::chrono::seconds kReadBound{10};
// A silence limit that these tests never reach, and a response limit.
constexpr std::chrono::seconds kLong{30};

// A watch that has started; the test stops here if it could not.
std::unique_ptr<ConnectionWatch> Started(std::chrono::steady_clock::duration response_limit,
                                         std::chrono::steady_clock::duration silence_limit) {
  Result<std::unique_ptr<ConnectionWatch>> watch = ConnectionWatch::Start(response_limit, silence_limit);
  EXPECT_TRUE(watch.ok()) << watch.error();
  return watch.ok() ? std::move(watch.value()) : nullptr;
}

// A listening socket on loopback, and connections to it.
class Loopback {
 public:
  Loopback() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 8), 0);
    socklen_t length = sizeof address_;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length);
  }
  ~Loopback() { close(listener_); }

  // A connected client socket; `accepted` gets the server's end. A read on
  // either end gives up after kReadBound, so that a deadline that never
  // fires fails the test rather than hang it.
  int Connect(int* accepted) {
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address_), sizeof address_), 0);
    *accepted = accept(listener_, nullptr, nullptr);
    const timeval bound{.tv_sec = kReadBound.count(), .tv_usec = 0};
    for (int fd : {client, *accepted}) EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound), 0);
    return client;
  }

 private:
  int listener_ = -1;
  sockaddr_in address_{};
};

// What a read of `fd` gets: its byte, 0 at the end of the stream, -1 if
// nothing came within kReadBound.
int ReadOne(int fd) {
  char byte = 0;
  const ssize_t n = recv(fd, &byte, 1, 0);
  return n == 1 ? byte : static_cast<int>(n);
}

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
  close(accepted);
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
  ASSERT_EQ(send(older_accepted, "x", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(ReadOne(older), 'x');
  ASSERT_EQ(send(older, "y", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(ReadOne(older_accepted), 'y');
  // The server's end of the new one was not shut down: it can still send.
  EXPECT_EQ(send(accepted, "z", 1, MSG_NOSIGNAL), 1);
  for (int fd : {older, older_accepted, client, accepted}) close(fd);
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
  close(accepted);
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
  ASSERT_EQ(send(accepted, "x", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(ReadOne(client), 'x');
  close(client);
  close(accepted);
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
  close(accepted);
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
    ASSERT_EQ(send(accepted, "x", 1, MSG_NOSIGNAL), 1);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(ReadOne(client), 'x');
  }
  ASSERT_EQ(send(accepted, "y", 1, MSG_NOSIGNAL), 1);
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_EQ(ReadOne(client), 'y');
  EXPECT_FALSE(watch->silenced());
  close(client);
  close(accepted);
}

// What a client that stopped waiting leaves behind: a connection still
// open, with nothing to read, quiet for a while. A server that closed, or
// sent what was not read yet, is not quiet, and neither is one that sent
// something lately.
TEST(ConnectionWatchTest, TellsAQuietConnectionFromAnEndedOrUnreadOne) {
  Loopback server;
  const std::unique_ptr<ConnectionWatch> watch = Started(kLong, kLong);
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->HoldsAQuietConnection(milliseconds(0))) << "no connection yet";
  int accepted = -1;
  const int client = server.Connect(&accepted);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(watch->HoldsAQuietConnection(milliseconds(200)));
  if (TellsLastReceipt()) {
    EXPECT_FALSE(watch->HoldsAQuietConnection(kLong)) << "quiet for less than asked";
  }
  ASSERT_EQ(send(accepted, "x", 1, MSG_NOSIGNAL), 1);
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(watch->HoldsAQuietConnection(milliseconds(0))) << "a byte waits to be read";
  EXPECT_EQ(ReadOne(client), 'x');
  shutdown(accepted, SHUT_WR);
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(watch->HoldsAQuietConnection(milliseconds(0))) << "the server closed its side";
  close(client);
  close(accepted);
}

}  // namespace
