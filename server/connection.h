// One client's connection, from its accept to its close: it reads the
// request's head, waits for its turn to be answered, sends the answer,
// then closes gracefully (its side shut for writing, what the client still
// sends read and thrown away until the client closes too), so that a
// client which sent more than was read never gets a reset that cuts the
// answer short.
//
// A Connection owns its socket and refers to the Site, which must outlive
// it. It never blocks: its owner calls Advance() when the socket is ready,
// waits for what Advance() returns (calling StartAnswering() when it is the
// connection's turn), and destroys the connection once it has ended, its
// deadline has passed, or it is dropped to make room (Drop()).
#ifndef DOMAIN_NAMES_SERVER_CONNECTION_H_
#define DOMAIN_NAMES_SERVER_CONNECTION_H_

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>

#include "server/answer.h"
#include "server/request.h"
#include "server/site.h"
#include "util/unique_fd.h"

namespace server {

// The clock that the server's deadlines are read on.
using Clock = std::chrono::steady_clock;

// Whether a non-blocking call failed only because it would have waited
// (its errno, `error`).
inline bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// How long a client may take.
struct ClientTimes {
  // For the whole head, from the accept; then for each stall while the
  // answer is being sent.
  std::chrono::milliseconds timeout;
  // For the client to close once the answer is sent.
  std::chrono::milliseconds linger;
};

class Connection {
 public:
  // What the connection waits for: the socket, or its turn to be
  // answered (its head is whole and judged; the owner calls StartAnswering()).
  enum class Wait { kReadable, kWritable, kTurn, kEnded };

  // A connection on the accepted, non-blocking `socket`, accepted at `now`.
  Connection(util::UniqueFd socket, const Site& site, const ClientTimes& times, Clock::time_point now);

  // Does all that the socket allows without blocking, at `now`, and says
  // what to wait for next. A client that closes early or fails ends the
  // connection; so does the end of the graceful close.
  Wait Advance(Clock::time_point now);

  // Starts sending the answer at `now`; Advance() then sends it.
  // REQUIRES: Advance() returned kTurn.
  void StartAnswering(Clock::time_point now);

  // Makes the coming close abortive (a reset) when part of the answer is
  // still unsent, in this process or in the kernel's send queue, so that
  // the kernel frees that queue at once instead of keeping it for a client
  // that does not read. Call it before destroying a connection that has
  // not ended. A failing system call leaves the close graceful.
  void Drop();

  // When the connection is to be dropped if it has not ended by then.
  Clock::time_point deadline() const { return deadline_; }

  // Since when the connection has waited: for the whole head, from its
  // accept; for its turn, from when the head was whole; while answering,
  // from when the client last took some of the answer.
  Clock::time_point waiting_since() const { return waiting_since_; }

  bool reading_head() const { return stage_ == Stage::kReading; }
  bool waiting_for_turn() const { return stage_ == Stage::kReady; }
  // Past its turn: the answer is being sent, or has been and the client
  // is yet to close.
  bool answering() const { return stage_ == Stage::kSending || stage_ == Stage::kLingering; }

  int fd() const { return socket_.get(); }

  // The errno of a send that failed and cut the answer short, for another
  // reason than the client's going away; 0 if none did.
  int send_error() const { return send_error_; }

 private:
  enum class Stage { kReading, kReady, kSending, kLingering, kEnded };

  void Read(Clock::time_point now);
  void Send(Clock::time_point now);
  void Linger();
  void HeadRead(const Verdict& verdict, Clock::time_point now);
  void StartLingering(Clock::time_point now);

  util::UniqueFd socket_;
  const Site& site_;
  const ClientTimes times_;
  Stage stage_ = Stage::kReading;
  Clock::time_point deadline_;
  Clock::time_point waiting_since_;
  std::string received_;                         // the head so far
  HeadScanner scanner_;                          // over received_
  Verdict verdict_{Status::kBadRequest, false};  // once the head is read
  Answer answer_;
  size_t sent_ = 0;  // of the prefix and the document, in that order
  int send_error_ = 0;
};

}  // namespace server

#endif  // DOMAIN_NAMES_SERVER_CONNECTION_H_
