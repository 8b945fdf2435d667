// A network of the test process's own: a network namespace holding only a
// loopback interface, inside a user namespace so that a normal user may
// make it. A test that must serve on a fixed loopback port (the program's
// built-in address) takes the port there, whatever the machine runs on it;
// the children it starts afterwards share that network.
#ifndef DOMAIN_NAMES_TESTING_PRIVATE_LOOPBACK_H_
#define DOMAIN_NAMES_TESTING_PRIVATE_LOOPBACK_H_

#include <string>

namespace test_support {

// Moves this process into a network of its own whose loopback is up.
// Returns an empty string on success, else why it could not: the system
// forbids a normal user's namespaces, or the process has threads already.
// REQUIRES: the process has one thread.
std::string EnterPrivateLoopback();

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_PRIVATE_LOOPBACK_H_
