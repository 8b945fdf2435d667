// When a TCP connection last received data, as the kernel keeps it: the
// measure of a server's silence that does not depend on how a client
// reads.
#ifndef DOMAIN_NAMES_TCP_RECEIPT_H_
#define DOMAIN_NAMES_TCP_RECEIPT_H_

#include <chrono>
#include <optional>

// How long ago the established TCP connection `fd` last received data.
// Nothing when `fd` is no established TCP connection, or where the system
// does not tell (qemu-user gives only the first 4 bytes of TCP_INFO).
std::optional<std::chrono::milliseconds> SinceLastReceipt(int fd);

#endif  // DOMAIN_NAMES_TCP_RECEIPT_H_
