// When a TCP connection last received data, and whether it received any,
// as the kernel keeps it: the measure of a server's silence, and of whether
// it sent anything, that does not depend on how a client reads.
#ifndef DOMAIN_NAMES_SRC_HTTP_TCP_RECEIPT_H_
#define DOMAIN_NAMES_SRC_HTTP_TCP_RECEIPT_H_

#include <chrono>
#include <optional>

namespace http {

// How long ago the established TCP connection `fd` last received data.
// Nothing when `fd` is no established TCP connection, or where the system
// does not tell (qemu-user gives only the first 4 bytes of TCP_INFO).
std::optional<std::chrono::milliseconds> SinceLastReceipt(int fd);

// Whether the TCP connection `fd` has received any data since it was made,
// whether or not it is still established; the end of its stream is no
// data. Nothing when `fd` is no TCP connection, or where the system does
// not tell (kernels before 4.6, qemu-user).
std::optional<bool> ReceivedData(int fd);

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_TCP_RECEIPT_H_
