#include "src/http/tcp_receipt.h"

// The kernel's own tcp_info: the C library's lacks the byte counts.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace http {

namespace {

// TCP_ESTABLISHED, which <linux/tcp.h> leaves to the C library's header.
constexpr int kEstablished = 1;

// How many bytes of TCP_INFO it takes to tell the time of the last receipt.
constexpr socklen_t kLastReceiptKnown = offsetof(tcp_info, tcpi_last_data_recv) + sizeof(tcp_info::tcpi_last_data_recv);
// ...and whether any data came: the count of segments that carried some,
// as a byte count would count the end of the stream as one.
constexpr socklen_t kDataSegmentsKnown = offsetof(tcp_info, tcpi_data_segs_in) + sizeof(tcp_info::tcpi_data_segs_in);

}  // namespace

std::optional<std::chrono::milliseconds> SinceLastReceipt(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || length < kLastReceiptKnown ||
      info.tcpi_state != kEstablished)
    return std::nullopt;
  return std::chrono::milliseconds(info.tcpi_last_data_recv);
}

std::optional<bool> ReceivedData(int fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || length < kDataSegmentsKnown) return std::nullopt;
  return info.tcpi_data_segs_in > 0;
}

}  // namespace http
