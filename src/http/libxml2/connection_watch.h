// A watch over the TCP connections that a blocking client opens, for a
// client whose own time limits cannot be set: a connection is shut down
// when the response limit passes, or when it has received nothing for the
// silence limit, so that whatever waits on it wakes to the end of its
// stream.
//
// Sockets that the process had before are left alone. A ConnectionWatch
// owns the thread that watches; destroying it stops the watch. Where no
// thread can be started, nothing shuts a connection down: the client's own
// wait bounds each read, and the response limit is found passed between
// reads (passed()).
//
// Silence is read off the connection itself (SinceLastReceipt). Where the
// system does not tell it, no connection is taken for silent, and the
// client's own wait for a read is all there is.
#ifndef DOMAIN_NAMES_SRC_HTTP_LIBXML2_CONNECTION_WATCH_H_
#define DOMAIN_NAMES_SRC_HTTP_LIBXML2_CONNECTION_WATCH_H_

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "util/result.h"

namespace http {

class ConnectionWatch {
 public:
  // Notes the sockets open now and starts watching the ones opened from
  // now on: every one of them is shut down once `response_limit` has
  // passed, and any one that has received nothing for `silence_limit`
  // (while holding no unread bytes) before that. Fails with a sentence when
  // the process cannot list its own sockets (no readable /proc/self/fd).
  static util::Result<std::unique_ptr<ConnectionWatch>> Start(std::chrono::steady_clock::duration response_limit,
                                                              std::chrono::steady_clock::duration silence_limit);
  ~ConnectionWatch();
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // Whether the response limit passed: the connections were shut down or,
  // without a watching thread, are to be given up.
  bool passed() const;
  // Whether a connection was shut down for its silence.
  bool silenced() const { return silenced_; }

  // Shuts down every connection opened since the watch began, so that a
  // client waiting on one wakes to the end of its stream: for a request
  // that its client could not send and goes on to wait on all the same.
  // Never fails; a connection it cannot list is left as it is.
  void EndConnections() noexcept;

  // Whether a connection opened since the watch began is still open, its
  // server neither gone nor sending, and has received nothing for
  // `quiet_for` (where the system tells; elsewhere, when the watch began
  // that long ago): what a client that stopped waiting on its own leaves
  // behind.
  bool HoldsAQuietConnection(std::chrono::steady_clock::duration quiet_for) const;

  // Whether any of the connections opened since the watch began, and
  // still open, has received data. Nothing where the system does not tell
  // (ReceivedData in tcp_receipt.h).
  std::optional<bool> ReceivedData() const;

 private:
  ConnectionWatch(std::set<ino_t> sockets_before, std::chrono::steady_clock::duration response_limit,
                  std::chrono::steady_clock::duration silence_limit);
  void Watch(std::chrono::steady_clock::time_point deadline);
  // Shuts down the connections opened since the watch began: all of them,
  // or only the silent ones.
  void ShutDownNewConnections(bool all);
  // The descriptors of the TCP sockets opened since the watch began.
  std::vector<int> NewConnections() const;

  const std::chrono::steady_clock::duration silence_limit_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  const std::chrono::steady_clock::time_point deadline_;
  std::set<ino_t> sockets_before_;
  std::atomic<bool> passed_{false};
  std::atomic<bool> silenced_{false};
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace http

#endif  // DOMAIN_NAMES_SRC_HTTP_LIBXML2_CONNECTION_WATCH_H_
