#include "testing/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the client went away; nothing more to tell it
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

Reply Reply::Ok(const std::string& body, const std::string& content_type) {
  return Reply{"HTTP/1.0 200 OK\r\nContent-Type: " + content_type + "\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body};
}

Reply Reply::Status(int code, const std::string& body) {
  return Reply{"HTTP/1.0 " + std::to_string(code) +
               " Failed\r\nContent-Type: text/html\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body};
}

Reply Reply::Short(const std::string& body, size_t announced) {
  return Reply{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(announced) + "\r\n\r\n" + body};
}

TestHttpServer::TestHttpServer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) Die("test server: socket");
  int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(0);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Die("test server: bind");
  if (listen(listener_, 16) != 0) Die("test server: listen");
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
  stopping_ = true;
  thread_.join();
  for (std::thread& answering : answering_) answering.join();
  close(listener_);
}

std::string TestHttpServer::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void TestHttpServer::set_reply(Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  reply_ = std::move(reply);
}

std::vector<std::string> TestHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TestHttpServer::Serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) continue;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // Each on its own thread, so that a stalled answer holds up no other.
    answering_.emplace_back([this, client] { Answer(client); });
  }
}

void TestHttpServer::Answer(int client) {
  std::string request;
  char buffer[4096];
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
    requests_.push_back(request.substr(0, request.find("\r\n")));
    reply = reply_;
  }
  SendAll(client, reply.bytes);
  for (size_t i = 0; i < reply.trickle.size() && !stopping_; ++i) {
    std::this_thread::sleep_for(reply.trickle_gap);
    SendAll(client, reply.trickle.substr(i, 1));
  }
  for (auto waited = std::chrono::milliseconds(0); waited < reply.stall && !stopping_;
       waited += std::chrono::milliseconds(50))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (reply.reset) {
    linger abort_on_close{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  } else {
    shutdown(client, SHUT_WR);
  }
  close(client);
}

int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) Die("unused port: socket");
  sockaddr_in address = Loopback(0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Die("unused port: bind");
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}
