// Whether the system the tests run on tells when a TCP connection last
// received data (SinceLastReceipt), and whether any (ReceivedData): tests of
// silence, and of what libxml2's client makes of a server that sent
// nothing, skip or expect less where it does not (qemu-user gives only the
// first bytes of TCP_INFO).
#ifndef DOMAIN_NAMES_TESTING_LAST_RECEIPT_H_
#define DOMAIN_NAMES_TESTING_LAST_RECEIPT_H_

namespace test_support {

// Whether SinceLastReceipt() tells anything of an established loopback
// connection. False as well when no such connection can be made.
bool TellsLastReceipt();

// Whether ReceivedData() tells anything of a loopback connection. False as
// well when no such connection can be made.
bool TellsReceivedData();

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_LAST_RECEIPT_H_
