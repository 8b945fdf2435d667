// Whether the system the tests run on tells when a TCP connection last
// received data (SinceLastReceipt): tests of silence skip, or expect less,
// where it does not (qemu-user gives only the first bytes of TCP_INFO).
#ifndef DOMAIN_NAMES_LAST_RECEIPT_H_
#define DOMAIN_NAMES_LAST_RECEIPT_H_

// Whether SinceLastReceipt() tells anything of an established loopback
// connection. False as well when no such connection can be made.
bool TellsLastReceipt();

#endif  // DOMAIN_NAMES_LAST_RECEIPT_H_
