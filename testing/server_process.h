// A test's server run in a child process, so that the connections it
// accepts are not the tested process's: the connection watch, which looks
// at its own process's sockets, never sees them, as it never sees a real
// server's. The test talks to the child over a control socket, with the
// messages below.
//
// A ServerProcess owns the child and its end of the control socket;
// destroying it closes the socket, which tells the child to end, and waits
// for the child.
#ifndef DOMAIN_NAMES_TESTING_SERVER_PROCESS_H_
#define DOMAIN_NAMES_TESTING_SERVER_PROCESS_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace test_support {

class ServerProcess {
 public:
  // What the child runs: it serves `listener` and answers what comes on
  // `control`, and returns once `control` ends.
  using Serve = std::function<void(int listener, int control)>;

  // Forks a child that keeps only the standard streams, `listener` and its
  // end of the control socket, runs `serve` and exits; the parent gives up
  // its copy of `listener`. Aborts the test program if the child cannot be
  // made.
  ServerProcess(int listener, const Serve& serve);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The parent's end of the control socket.
  int control() const { return control_; }

 private:
  int control_ = -1;
  pid_t child_ = -1;
};

// Sends `size` bytes of `data` whole on `fd`. Aborts the test program if
// the other end is gone.
void SendAll(int fd, const void* data, size_t size);

// Receives exactly `size` bytes from `fd` into `data`. Returns false if
// the other end closed first; aborts the test program on any other error.
bool ReceiveAll(int fd, void* data, size_t size);

// A text with its length before it, and the same received; the receiving
// aborts the test program if the other end closed first.
void SendText(int fd, const std::string& text);
std::string ReceiveText(int fd);

// One number, and the same received; the receiving aborts the test
// program if the other end closed first.
void SendNumber(int fd, int64_t number);
int64_t ReceiveNumber(int fd);

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_SERVER_PROCESS_H_
