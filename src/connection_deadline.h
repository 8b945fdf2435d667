// A deadline for the TCP connections that a blocking client opens, for a
// client that offers no time limit of its own: when it passes, every TCP
// connection that the process opened since the deadline was set is shut
// down, so that whatever waits on it wakes to the end of its stream.
//
// Sockets that the process had before, and listening sockets and the
// connections they accepted (a server in the same process), are left
// alone. A ConnectionDeadline owns the thread that waits for the deadline;
// destroying it stops the wait.
#ifndef DOMAIN_NAMES_CONNECTION_DEADLINE_H_
#define DOMAIN_NAMES_CONNECTION_DEADLINE_H_

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

class ConnectionDeadline {
 public:
  // Notes the sockets open now and starts the wait for `limit`.
  explicit ConnectionDeadline(std::chrono::steady_clock::duration limit);
  ~ConnectionDeadline();
  ConnectionDeadline(const ConnectionDeadline&) = delete;
  ConnectionDeadline& operator=(const ConnectionDeadline&) = delete;

  // Whether the deadline passed and the connections were shut down.
  bool passed() const { return passed_; }

 private:
  void Wait(std::chrono::steady_clock::time_point deadline);
  void ShutDownNewConnections() const;

  std::set<ino_t> sockets_before_;
  std::atomic<bool> passed_{false};
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::thread waiter_;
};

#endif  // DOMAIN_NAMES_CONNECTION_DEADLINE_H_
