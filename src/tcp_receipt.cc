#include "src/tcp_receipt.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>

namespace {

// How many bytes of TCP_INFO it takes to tell the time of the last receipt.
constexpr socklen_t kLastReceiptKnown =
    offsetof(tcp_info, tcpi_last_data_recv) + sizeof(tcp_info::tcpi_last_data_recv);

// Reads TCP_INFO of `fd` into `info`; whether it came long enough to hold
// the time of the last receipt.
bool ReadsLastReceipt(int fd, tcp_info* info) {
  socklen_t length = sizeof *info;
  return getsockopt(fd, IPPROTO_TCP, TCP_INFO, info, &length) == 0 && length >= kLastReceiptKnown;
}

}  // namespace

std::optional<std::chrono::milliseconds> SinceLastReceipt(int fd) {
  tcp_info info{};
  if (!ReadsLastReceipt(fd, &info) || info.tcpi_state != TCP_ESTABLISHED) return std::nullopt;
  return std::chrono::milliseconds(info.tcpi_last_data_recv);
}

bool TellsLastReceipt() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  tcp_info info{};
  const bool tells = ReadsLastReceipt(fd, &info);
  close(fd);
  return tells;
}
