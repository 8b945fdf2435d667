/*
 * Drives one client's socket through its stages: reading the head, waiting for a turn, sending,
 * lingering, ended. Advance() runs the step for the current stage, and each step moves stage_ on
 * when it is done or returns when the socket would block. Only StartAnswering() leads out of the
 * waiting stage, so the owner decides when an answer begins. The steps share deadline_ and
 * waiting_since_, and sent_ lets a partly sent answer resume where it stopped.
 */
#include "server/connection.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

namespace server {

namespace {

// What one call of Advance() reads at most while lingering, so that a
// client which keeps sending cannot hold the loop.
constexpr size_t kLingerReadsPerCall = 16;

}  // namespace

Connection::Connection(util::UniqueFd socket, const Site& site, const ClientTimes& times, Clock::time_point now)
    : socket_(std::move(socket)), site_(site), times_(times), deadline_(now + times.timeout), waiting_since_(now) {}

Connection::Wait Connection::Advance(Clock::time_point now) {
  // Separate ifs in stage order let one call go through several stages: an answer sent in full
  // goes straight on to Linger(). After Read() the stage is at most kReady, which none of them
  // handles.
  if (stage_ == Stage::kReading) Read(now);
  if (stage_ == Stage::kSending) Send(now);
  if (stage_ == Stage::kLingering) Linger();
  switch (stage_) {
    case Stage::kReading:
    case Stage::kLingering:
      return Wait::kReadable;
    case Stage::kReady:
      return Wait::kTurn;
    case Stage::kSending:
      return Wait::kWritable;
    case Stage::kEnded:
      break;
  }
  return Wait::kEnded;
}

void Connection::Read(Clock::time_point now) {
  char buffer[kMaxHeadSize];
  for (;;) {
    // Never 0 here, because the loop returns once received_ reaches kMaxHeadSize. A recv() of 0
    // bytes therefore means that the client closed, not that the buffer had no room.
    const size_t room = kMaxHeadSize - received_.size();
    const ssize_t n = recv(socket_.get(), buffer, room, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && WouldBlock(errno)) return;
    if (n <= 0) {
      // Closed or failed before a whole head: there is no one to answer.
      stage_ = Stage::kEnded;
      return;
    }
    received_.append(buffer, static_cast<size_t>(n));
    // Scanned before the size is checked, so a head that ends exactly at kMaxHeadSize is still
    // judged rather than refused as too large.
    if (const std::optional<size_t> end = scanner_.Scan(received_)) {
      HeadRead(Judge(std::string_view(received_).substr(0, *end), site_.path), now);
      return;
    }
    if (received_.size() >= kMaxHeadSize) {
      HeadRead({Status::kHeadTooLarge, AsksForHeadersOnly(received_)}, now);
      return;
    }
  }
}

void Connection::HeadRead(const Verdict& verdict, Clock::time_point now) {
  verdict_ = verdict;
  // The swap gives the memory back, which clear() would keep for as long as the connection waits.
  // The views into received_ are done with, since the verdict is already made.
  std::string().swap(received_);
  stage_ = Stage::kReady;
  waiting_since_ = now;
}

void Connection::StartAnswering(Clock::time_point now) {
  answer_ = AnswerFor(verdict_, site_.document.size());
  stage_ = Stage::kSending;
  deadline_ = now + times_.timeout;
  waiting_since_ = now;
}

void Connection::Drop() {
  bool unsent = stage_ == Stage::kSending;
  if (stage_ == Stage::kLingering) {
    int queued = 0;
    // While lingering, this process has handed everything over, so only the kernel's queue can
    // tell whether bytes are left. If the ioctl fails, unsent stays false.
    unsent = ioctl(socket_.get(), SIOCOUTQ, &queued) == 0 && queued > 0;
  }
  if (!unsent) return;
  // Lingering for no time makes close() send a reset.
  const linger at_once{1, 0};
  setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
}

void Connection::Send(Clock::time_point now) {
  const std::string& prefix = answer_.prefix;
  const size_t body_size = answer_.with_document ? site_.document.size() : 0;
  while (sent_ < prefix.size() + body_size) {
    iovec parts[2];
    int count = 0;
    if (sent_ < prefix.size()) parts[count++] = {const_cast<char*>(prefix.data()) + sent_, prefix.size() - sent_};
    if (body_size > 0) {
      // With a prefix of 100 bytes and a document of 1000, sent_ = 40 gives the prefix's last 60
      // bytes and the whole document; sent_ = 250 gives only the document, from byte 150 on.
      const size_t from = sent_ > prefix.size() ? sent_ - prefix.size() : 0;
      parts[count++] = {const_cast<char*>(site_.document.data()) + from, body_size - from};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<size_t>(count);
    // No SIGPIPE from a client gone away: the send fails instead.
    const ssize_t n = sendmsg(socket_.get(), &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && WouldBlock(errno)) return;
    if (n < 0) {
      // A client gone away ends it; any other failure cuts the answer,
      // which a reset tells the client.
      if (errno != EPIPE && errno != ECONNRESET) {
        send_error_ = errno;
        const linger at_once{1, 0};
        setsockopt(socket_.get(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
      }
      stage_ = Stage::kEnded;
      return;
    }
    // A send may take only part of what was offered, so the next round works out both parts again.
    // Any progress renews the deadline, which thus limits a stall and not the whole transfer.
    sent_ += static_cast<size_t>(n);
    deadline_ = now + times_.timeout;
    waiting_since_ = now;
  }
  StartLingering(now);
}

void Connection::StartLingering(Clock::time_point now) {
  answer_ = Answer{};
  if (shutdown(socket_.get(), SHUT_WR) != 0) {
    stage_ = Stage::kEnded;
    return;
  }
  stage_ = Stage::kLingering;
  // Set once: Linger() never renews it, so a client that keeps sending cannot put it off.
  deadline_ = now + times_.linger;
  waiting_since_ = now;
}

void Connection::Linger() {
  char buffer[16384];
  // An interrupted read uses up a round too. When the rounds run out the stage is unchanged, so
  // Advance() returns kReadable and a later call reads on.
  for (size_t reads = 0; reads < kLingerReadsPerCall; ++reads) {
    const ssize_t n = recv(socket_.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && WouldBlock(errno)) return;
    if (n <= 0) {
      stage_ = Stage::kEnded;
      return;
    }
  }
}

}  // namespace server
