#include "src/tcp_receipt.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstddef>

namespace {

// How many bytes of TCP_INFO it takes to tell the time of the last receipt.
constexpr socklen_t kLastReceiptKnown =
    offsetof(tcp_info, tcpi_last_data_recv) + sizeof(tcp_info::tcpi_last_data_recv);

}  // namespace

std::optional<std::chrono::milliseconds> SinceLastReceipt(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || length < kLastReceiptKnown ||
      info.tcpi_state != TCP_ESTABLISHED)
    return std::nullopt;
  return std::chrono::milliseconds(info.tcpi_last_data_recv);
}
