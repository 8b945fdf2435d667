#include "server/server.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

using util::Result;
using util::UniqueFd;

namespace server {

namespace {

// The epoll tags of what is not a connection; a connection's is the
// index of its slot.
constexpr uint64_t kSignalsTag = uint64_t{1} << 62;
constexpr uint64_t kListenerTag = uint64_t{1} << 61;

// After an accept fails for want of descriptors or memory, the listeners
// rest this long, or until a connection ends, instead of failing again at
// once for as long as the condition lasts.
constexpr std::chrono::seconds kAcceptPause{1};

// What each connection's socket may hold of its answer in the kernel,
// asked of setsockopt (which doubles it, for its own bookkeeping). Left
// to itself, Linux lets a send buffer grow to net.ipv4.tcp_wmem's largest
// (4 MiB by default), and a client that never reads leaves that much
// queued. On loopback, a buffer this size still sends the list as fast
// as a grown one; much smaller ones take seconds, for want of room for
// two of loopback's 64 KiB segments.
constexpr int kSendBuffer = 128 << 10;

// Descriptors kept free beyond those the server knows it holds, for what
// the C library may open (a locale's message catalogue, for strerror).
constexpr size_t kSpareDescriptors = 8;

// The standard input, output and error, which the server keeps open.
constexpr size_t kStandardStreams = 3;

// Errors of accept that concern the one connection being taken, which
// Linux reports there (accept(2)): the next one may well succeed.
bool FailedForThatConnection(int error) {
  switch (error) {
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

std::string Failed(const char* what) { return std::string(what) + " failed: " + std::strerror(errno); }

// Says once for each cause (an errno) what failed: the journal would
// otherwise get a line for each try, and a second cause would go unsaid.
class OncePerCause {
 public:
  // Writes `what`, a format with one %s, with the cause's words, unless
  // this cause was told.
  void Tell(const char* what, int error) {
    // Linux's errnos are all below 256; any other shares the last place.
    bool& told = told_[std::clamp(error, 0, static_cast<int>(std::size(told_)) - 1)];
    if (told) return;
    told = true;
    std::fprintf(stderr, what, std::strerror(error));
  }

 private:
  bool told_[256] = {};
};

}  // namespace

class Server::Loop {
 public:
  Loop(std::vector<UniqueFd> listeners, const Site& site, const Limits& limits)
      : listeners_(std::move(listeners)), site_(site), limits_(limits) {}

  // The epoll set with the signals and the listeners in it; the failure's
  // sentence, or nothing.
  std::string SetUp() {
    epoll_ = UniqueFd(epoll_create1(EPOLL_CLOEXEC));
    if (!epoll_.valid()) return Failed("epoll_create1");
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    signals_ = UniqueFd(signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!signals_.valid()) return Failed("signalfd");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kSignalsTag;
    if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, signals_.get(), &event) != 0) return Failed("epoll_ctl");
    for (size_t i = 0; i < listeners_.size(); ++i) {
      event.events = EPOLLIN;
      event.data.u64 = kListenerTag | i;
      if (epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, listeners_[i].get(), &event) != 0) return Failed("epoll_ctl");
    }
    rlimit descriptors;
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0) return Failed("getrlimit");
    // The epoll set and the signalfd besides the listeners.
    const size_t held = kStandardStreams + listeners_.size() + 2;
    slots_.resize(ConnectionsWithin(descriptors.rlim_cur, held));
    return {};
  }

  // REQUIRES: SetUp() succeeded.
  Result<Ending> Run() {
    idle_since_ = Clock::now();
    for (;;) {
      Clock::time_point now = Clock::now();
      DropOverdue(now);
      GiveTurns(now);
      if (const std::string failure = Listen(now); !failure.empty()) return Result<Ending>::Fail(failure);
      if (open_ == 0 && now - idle_since_ >= limits_.idle_exit) return Result<Ending>::Ok(Ending::kIdle);
      epoll_event events[64];
      const int count = epoll_wait(epoll_.get(), events, static_cast<int>(std::size(events)), TimeoutAt(now));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return Result<Ending>::Fail(Failed("epoll_wait"));
      now = Clock::now();
      for (int i = 0; i < count; ++i) {
        const uint64_t tag = events[i].data.u64;
        if (tag == kSignalsTag) return Result<Ending>::Ok(Ending::kTerminated);
        if (tag & kListenerTag)
          Accept(listeners_[tag & ~kListenerTag].get(), now);
        else
          Advance(tag, now);
      }
    }
  }

 private:
  struct Slot {
    std::unique_ptr<Connection> connection;
    uint32_t events = 0;  // what epoll waits for on it; 0 when not added
    uint64_t serial = 0;  // of its accept, which orders connections that
                          // began waiting at the same time (in one batch)
  };

  // Whether the connection in `a` has waited longer than the one in `b`.
  static bool WaitedLonger(const Slot& a, const Slot& b) {
    const Clock::time_point since_a = a.connection->waiting_since(), since_b = b.connection->waiting_since();
    return since_a != since_b ? since_a < since_b : a.serial < b.serial;
  }

  // Waits on the listeners unless accepting is paused; meanwhile leaves
  // them be, so that new connections queue there.
  std::string Listen(Clock::time_point now) {
    const bool wanted = now >= pause_until_;
    if (wanted == listening_) return {};
    for (size_t i = 0; i < listeners_.size(); ++i) {
      epoll_event event{};
      event.events = wanted ? uint32_t{EPOLLIN} : 0;
      event.data.u64 = kListenerTag | i;
      if (epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, listeners_[i].get(), &event) != 0) return Failed("epoll_ctl");
    }
    listening_ = wanted;
    return {};
  }

  // The epoll_wait timeout, in milliseconds rounded up, until the next
  // deadline: a connection's, a turn that a stalled client may lose, the
  // end of an accept pause, or the idle exit.
  int TimeoutAt(Clock::time_point now) const {
    Clock::time_point wake = Clock::time_point::max();
    for (const Slot& slot : slots_)
      if (slot.connection) wake = std::min(wake, slot.connection->deadline());
    if (const Slot* stalled = LongestStalled(); stalled != nullptr && AnyWaitingForTurn())
      wake = std::min(wake, stalled->connection->waiting_since() + kStalled);
    if (open_ == 0) wake = std::min(wake, idle_since_ + limits_.idle_exit);
    if (pause_until_ > now) wake = std::min(wake, pause_until_);
    if (wake == Clock::time_point::max()) return -1;
    if (wake <= now) return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    return static_cast<int>(std::min<decltype(wait)>(wait, INT_MAX));
  }

  void Accept(int listener, Clock::time_point now) {
    for (;;) {
      const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        // The spare descriptors leave room for this one beyond the table.
        if (open_ == slots_.size()) Drop(*Victim(), now);
        Open(UniqueFd(fd), now);
        continue;
      }
      if (errno == EINTR || FailedForThatConnection(errno)) continue;
      if (WouldBlock(errno)) return;
      // Out of descriptors or memory, or a listener that fails for a
      // reason accept(2) gives none for: the listeners rest awhile.
      accept_failures_.Tell("word-list-server: cannot accept connections (%s); trying again shortly\n", errno);
      pause_until_ = now + kAcceptPause;
      return;
    }
  }

  void Open(UniqueFd socket, Clock::time_point now) {
    if (setsockopt(socket.get(), SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer) != 0)
      send_buffer_failures_.Tell(
          "word-list-server: cannot bound a connection's send buffer (%s); it keeps the system's\n", errno);
    const auto free_slot = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.connection; });
    free_slot->connection = std::make_unique<Connection>(std::move(socket), site_, limits_.client, now);
    free_slot->events = 0;
    free_slot->serial = ++accepted_;
    ++open_;
    // The request usually came with the connection: no need to wait.
    Advance(static_cast<uint64_t>(free_slot - slots_.begin()), now);
  }

  void Advance(uint64_t index, Clock::time_point now) {
    Slot& slot = slots_[index];
    // A connection closed earlier in the same batch of events.
    if (!slot.connection) return;
    const Connection::Wait wait = slot.connection->Advance(now);
    if (wait == Connection::Wait::kEnded) {
      if (const int error = slot.connection->send_error(); error != 0)
        send_failures_.Tell("word-list-server: cannot send an answer (%s); the client is dropped\n", error);
      Close(slot, now);
      return;
    }
    if (wait == Connection::Wait::kTurn) {
      // Nothing to wait for on the socket until GiveTurns() answers it:
      // out of the set, which would otherwise report a hang-up each time.
      if (slot.events != 0 && epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, slot.connection->fd(), nullptr) != 0) {
        CannotWait(slot, now);
        return;
      }
      slot.events = 0;
      return;
    }
    const uint32_t events = wait == Connection::Wait::kReadable ? uint32_t{EPOLLIN} : uint32_t{EPOLLOUT};
    if (events == slot.events) return;
    epoll_event event{};
    event.events = events;
    event.data.u64 = index;
    const int operation = slot.events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    if (epoll_ctl(epoll_.get(), operation, slot.connection->fd(), &event) != 0) {
      CannotWait(slot, now);
      return;
    }
    slot.events = events;
  }

  // A connection that the loop cannot wait on is dropped (reset, if part
  // of its answer is unsent, so that the client does not take a cut
  // answer for a whole one), and the cause said.
  void CannotWait(Slot& slot, Clock::time_point now) {
    wait_failures_.Tell("word-list-server: cannot wait on a connection (%s); it is dropped\n", errno);
    Drop(slot, now);
  }

  void DropOverdue(Clock::time_point now) {
    for (Slot& slot : slots_)
      if (slot.connection && slot.connection->deadline() <= now) Drop(slot, now);
  }

  // Answers the connections waiting for their turn, the latest first (a
  // client that has just come is the one most likely still there), while
  // fewer than kMostAnsweredAtOnce are answered, or one of those has taken
  // nothing for kStalled and is dropped to make room.
  void GiveTurns(Clock::time_point now) {
    size_t answering = 0;
    for (const Slot& slot : slots_)
      if (slot.connection && slot.connection->answering()) ++answering;
    for (;;) {
      Slot* next = nullptr;
      for (Slot& slot : slots_)
        if (slot.connection && slot.connection->waiting_for_turn() && (next == nullptr || WaitedLonger(*next, slot)))
          next = &slot;
      if (next == nullptr) return;
      if (answering >= kMostAnsweredAtOnce) {
        Slot* stalled = LongestStalled();
        if (stalled == nullptr || now - stalled->connection->waiting_since() < kStalled) return;
        Drop(*stalled, now);
        --answering;
      }
      next->connection->StartAnswering(now);
      ++answering;
      Advance(static_cast<uint64_t>(next - slots_.data()), now);
    }
  }

  // The answered connection whose client has taken nothing for longest,
  // if any is answered.
  const Slot* LongestStalled() const {
    const Slot* found = nullptr;
    for (const Slot& slot : slots_)
      if (slot.connection && slot.connection->answering() && (found == nullptr || WaitedLonger(slot, *found)))
        found = &slot;
    return found;
  }
  Slot* LongestStalled() { return const_cast<Slot*>(std::as_const(*this).LongestStalled()); }

  bool AnyWaitingForTurn() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const Slot& s) { return s.connection && s.connection->waiting_for_turn(); });
  }

  // The connection that makes room in a full table: the one that has
  // waited longest for a whole head, or without one, the one that has
  // waited longest for anything.
  // REQUIRES: a connection is open.
  Slot* Victim() {
    Slot* found = nullptr;
    const auto before = [](const Slot& a, const Slot& b) {
      const bool a_reading = a.connection->reading_head(), b_reading = b.connection->reading_head();
      return a_reading != b_reading ? a_reading : WaitedLonger(a, b);
    };
    for (Slot& slot : slots_)
      if (slot.connection && (found == nullptr || before(slot, *found))) found = &slot;
    return found;
  }

  // Ends a connection that has not ended by itself.
  void Drop(Slot& slot, Clock::time_point now) {
    slot.connection->Drop();
    Close(slot, now);
  }

  // Closing the socket also takes it out of the epoll set: it is the
  // only descriptor of its file.
  void Close(Slot& slot, Clock::time_point now) {
    slot.connection.reset();
    slot.events = 0;
    --open_;
    pause_until_ = now;
    if (open_ == 0) idle_since_ = now;
  }

  std::vector<UniqueFd> listeners_;
  const Site& site_;
  const Limits limits_;
  UniqueFd epoll_;
  UniqueFd signals_;
  std::vector<Slot> slots_;
  size_t open_ = 0;
  uint64_t accepted_ = 0;
  bool listening_ = true;  // as SetUp() adds the listeners
  Clock::time_point idle_since_;
  Clock::time_point pause_until_;
  OncePerCause accept_failures_;
  OncePerCause send_buffer_failures_;
  OncePerCause wait_failures_;
  OncePerCause send_failures_;
};

size_t ConnectionsWithin(uint64_t descriptors, size_t held) {
  const uint64_t reserved = held + kSpareDescriptors;
  if (descriptors <= reserved) return 1;
  return static_cast<size_t>(std::min<uint64_t>(descriptors - reserved, kMostHeldOpen));
}

Result<std::unique_ptr<Server>> Server::Start(std::vector<UniqueFd> listeners, const Site& site, const Limits& limits) {
  auto loop = std::make_unique<Loop>(std::move(listeners), site, limits);
  if (const std::string failure = loop->SetUp(); !failure.empty())
    return Result<std::unique_ptr<Server>>::Fail(failure);
  return Result<std::unique_ptr<Server>>::Ok(std::unique_ptr<Server>(new Server(std::move(loop))));
}

Server::Server(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}
Server::~Server() = default;

Result<Ending> Server::Run() { return loop_->Run(); }

}  // namespace server
