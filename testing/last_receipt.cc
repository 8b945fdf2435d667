/*
 * Learns by trial what the system tells of a TCP connection: a short-lived loopback pair is made
 * within this one process, a probe from src/http runs on its client end, and the answer is whether
 * the probe gave a value, whatever that value is. No data is sent over the pair.
 */
#include "testing/last_receipt.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "src/http/tcp_receipt.h"

namespace test_support {

namespace {

// Whether `tells` says something of the client's end of an established
// loopback connection.
bool TellsOfAConnection(bool (*tells)(int fd)) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int accepted = -1;
  // Port 0 in bind() lets the system pick a free port, which getsockname() writes back into
  // `address` for connect(). The backlog completes the connection before accept(), so one thread
  // can hold both ends.
  if (listener >= 0 && client >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    accepted = accept(listener, nullptr, nullptr);
  const bool told = accepted >= 0 && tells(client);
  for (int fd : {accepted, client, listener})
    if (fd >= 0) close(fd);
  return told;
}

}  // namespace

bool TellsLastReceipt() {
  return TellsOfAConnection([](int fd) { return http::SinceLastReceipt(fd).has_value(); });
}

bool TellsReceivedData() {
  return TellsOfAConnection([](int fd) { return http::ReceivedData(fd).has_value(); });
}

}  // namespace test_support
