/*
 * Answers HTTP requests with canned replies from a forked child that the test steers over a
 * control socket. The parent binds the listener itself, so it knows the port before the child
 * exists, and hands it to ServerProcess, whose child runs Server::Run. There one loop polls for
 * commands and clients and gives each client a thread; these threads share the current reply and
 * the request log with the command handler under one mutex. Destroying the TestHttpServer closes
 * the control socket, which makes Run join its threads and return.
 */
#include "testing/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace test_support {

namespace {

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Sends `bytes` to a client of the server's, which may have gone away.
void SendToClient(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the client went away; nothing more to tell it
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

Reply Reply::Ok(const std::string& body, const std::string& content_type) {
  return Reply{"HTTP/1.0 200 OK\r\nContent-Type: " + content_type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
}

Reply Reply::Status(int code, const std::string& body) {
  // The reason phrase is the same for whatever code is given: 404 yields "HTTP/1.0 404 Failed".
  return Reply{"HTTP/1.0 " + std::to_string(code) + " Failed\r\nContent-Type: text/html\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body};
}

Reply Reply::Short(const std::string& body, size_t announced) {
  // With the body "abc" and 10 announced, the client gets three bytes and then the end of the
  // connection, seven short.
  return Reply{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(announced) +
               "\r\n\r\n" + body};
}

namespace {

// What the control socket carries: a command's letter, then its message.
constexpr char kSetReply = 'r';     // then the reply; answered with one number
constexpr char kGetRequests = 'q';  // answered with a count, then the lines

// ReceiveReply must read these five fields in this same order. Durations travel as counts of
// milliseconds.
void SendReply(int fd, const Reply& reply) {
  SendText(fd, reply.bytes);
  SendNumber(fd, reply.reset ? 1 : 0);
  SendNumber(fd, reply.stall.count());
  SendText(fd, reply.trickle);
  SendNumber(fd, reply.trickle_gap.count());
}

Reply ReceiveReply(int fd) {
  Reply reply;
  reply.bytes = ReceiveText(fd);
  reply.reset = ReceiveNumber(fd) != 0;
  reply.stall = std::chrono::milliseconds(ReceiveNumber(fd));
  reply.trickle = ReceiveText(fd);
  reply.trickle_gap = std::chrono::milliseconds(ReceiveNumber(fd));
  return reply;
}

// The server itself, in the child: it accepts on the listener and takes
// commands on the control socket until the control socket ends.
class Server {
 public:
  void Run(int listener, int control) {
    for (;;) {
      pollfd waiting[] = {{control, POLLIN, 0}, {listener, POLLIN, 0}};
      if (poll(waiting, 2, -1) < 0) continue;
      // Commands first: a reply set before a request is the one it gets.
      if (waiting[0].revents != 0 && !Command(control)) break;
      if ((waiting[1].revents & POLLIN) == 0) continue;
      int client = accept(listener, nullptr, nullptr);
      if (client < 0) continue;
      // Each on its own thread, so that a stalled answer holds up no other.
      answering_.emplace_back([this, client] { Answer(client); });
    }
    // Set before the joins, so that threads in a trickle or a stall leave their loops early. A
    // thread still waiting for a silent client's request ends when its five-second poll runs out.
    stopping_ = true;
    for (std::thread& answering : answering_) answering.join();
  }

 private:
  // Carries out one command; false once the control socket has ended.
  bool Command(int control) {
    char command = 0;
    if (!ReceiveAll(control, &command, 1)) return false;
    // Held while the rest of the message is read, so an answering thread copies either the old
    // reply or the new one, and the count sent below matches the lines after it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (command == kSetReply) {
      reply_ = ReceiveReply(control);
      // The value means nothing; its arrival tells set_reply that the new reply is in place.
      SendNumber(control, 0);
    } else if (command == kGetRequests) {
      SendNumber(control, static_cast<int64_t>(requests_.size()));
      for (const std::string& request : requests_) SendText(control, request);
    }
    return true;
  }

  // Reads up to the blank line that ends the headers, then logs and replies. It replies just the
  // same if reading stopped early, at 64 KiB, after five silent seconds or because the client
  // closed its side.
  void Answer(int client) {
    std::string request;
    char buffer[4096];
    // The whole text is searched each time, because the blank line may be split between two reads.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd waiting{client, POLLIN, 0};
      if (poll(&waiting, 1, 5000) <= 0) break;
      ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    Reply reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // "GET /a HTTP/1.0\r\nHost: b\r\n\r\n" is logged as "GET /a HTTP/1.0". Without a line end,
      // find gives npos and substr keeps everything.
      requests_.push_back(request.substr(0, request.find("\r\n")));
      // A copy, so the slow sending below runs without the lock and a later set_reply does not
      // alter this answer.
      reply = reply_;
    }
    SendToClient(client, reply.bytes);
    // The gap comes before each byte: three bytes with a gap of 100 ms take 300 ms, the first
    // arriving after 100.
    for (size_t i = 0; i < reply.trickle.size() && !stopping_; ++i) {
      std::this_thread::sleep_for(reply.trickle_gap);
      SendToClient(client, reply.trickle.substr(i, 1));
    }
    // Sleeps in steps of 50 ms so that stopping_ is noticed soon; a stall of 120 ms thus takes
    // three steps, about 150 ms.
    for (auto waited = std::chrono::milliseconds(0); waited < reply.stall && !stopping_;
         waited += std::chrono::milliseconds(50))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (reply.reset) {
      // Lingering for zero seconds makes close drop unsent data and send a reset rather than end
      // the connection in order.
      linger abort_on_close{1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    } else {
      shutdown(client, SHUT_WR);
    }
    close(client);
  }

  // Atomic because the answering threads read it without holding mutex_.
  std::atomic<bool> stopping_{false};
  // Guards reply_ and requests_.
  std::mutex mutex_;
  Reply reply_;
  std::vector<std::string> requests_;
  std::vector<std::thread> answering_;  // used by Run() only
};

}  // namespace

TestHttpServer::TestHttpServer(int port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) Die("test server: socket");
  int on = 1;
  // Lets a fixed port be bound again while closed connections of an earlier server still linger in
  // TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(port);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Die("test server: bind");
  // Done before the fork, so a client may connect as soon as the constructor returns: the kernel
  // queues it until the child accepts.
  if (listen(listener, 16) != 0) Die("test server: listen");
  socklen_t length = sizeof address;
  // For port 0 the kernel chose the port at bind; this reads back which.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  process_ = std::make_unique<ServerProcess>(listener, [](int served, int control) { Server().Run(served, control); });
}

TestHttpServer::~TestHttpServer() = default;

std::string TestHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TestHttpServer::set_reply(const Reply& reply) {
  SendAll(process_->control(), &kSetReply, 1);
  SendReply(process_->control(), reply);
  ReceiveNumber(process_->control());  // set: the next request gets it
}

std::vector<std::string> TestHttpServer::requests() const {
  SendAll(process_->control(), &kGetRequests, 1);
  // Exactly as many texts must be read as the count says, or the leftovers would be taken for the
  // next command's answer.
  std::vector<std::string> requests(static_cast<size_t>(ReceiveNumber(process_->control())));
  for (std::string& request : requests) request = ReceiveText(process_->control());
  return requests;
}

// Binding port 0 makes the kernel pick a free port. Nothing reserves it once the socket is closed.
int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) Die("unused port: socket");
  sockaddr_in address = Loopback(0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Die("unused port: bind");
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

bool PortIsFree(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Die("free port: socket");
  int on = 1;
  // The same option the TestHttpServer constructor sets, so lingering closed connections do not
  // count as taking the port.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(port);
  // Listening is tried too, since with SO_REUSEADDR on Linux a bind can succeed beside another
  // socket that is bound but not listening.
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 1) == 0;
  close(fd);
  return free;
}

}  // namespace test_support
