// The built word-list-server, started as systemd starts it on the sockets
// the test holds, and reached over real loopback connections.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/activated_server.h"
#include "util/unique_fd.h"

using test_support::ActivatedServer;
using test_support::Exit;
using test_support::LoopbackAddress;
using test_support::LoopbackListener;
using util::UniqueFd;

namespace server {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kPath = "/wp-content/uploads/2022/09/words.txt";

// How long a client waits for the server at most: far beyond what any
// answer takes, so that only a server that never answers fails on it.
constexpr seconds kPatience{30};

// A directory of the test's own, removed with what was written in it.
class Files {
 public:
  Files() {
    std::string pattern = testing::TempDir() + "word-list-server-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    directory_ = pattern;
  }
  ~Files() {
    for (const std::string& path : written_) unlink(path.c_str());
    rmdir(directory_.c_str());
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Writes `content` to the file `name` in the directory; returns its path.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = Path(name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(content.data(), 1, content.size(), file) != content.size()) std::abort();
    std::fclose(file);
    written_.push_back(path);
    return path;
  }

  // A file of `size` bytes that takes no room on disk.
  std::string Sparse(const std::string& name, off_t size) {
    const std::string path = Write(name, "");
    if (truncate(path.c_str(), size) != 0) std::abort();
    return path;
  }

  std::string Path(const std::string& name) const { return directory_ + "/" + name; }
  // Has the file at `path`, which another process wrote, removed with the rest.
  void Written(const std::string& path) { written_.push_back(path); }
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::vector<std::string> written_;
};

// A word list of at least `size` bytes, a word a line, each line unlike
// the others, so that a lost or repeated piece shows.
std::string WordList(size_t size) {
  std::string list;
  for (size_t i = 0; list.size() < size; ++i) list += "word" + std::to_string(i) + "\n";
  return list;
}

// A connection to `listener`, with send and receive timeouts of
// kPatience. `receive_buffer`, when given, is set before connecting.
UniqueFd Connect(int family, uint16_t port, int receive_buffer = 0) {
  UniqueFd fd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) std::abort();
  const timeval patience{kPatience.count(), 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  if (receive_buffer > 0) setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_storage address;
  const socklen_t length = LoopbackAddress(family, port, &address);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) std::abort();
  return fd;
}

UniqueFd Connect(const LoopbackListener& listener, int receive_buffer = 0) {
  return Connect(listener.family(), listener.port(), receive_buffer);
}

// Whether all of `data` was sent; false once the server has gone.
bool Send(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// All that the server sent until it closed, and the error that ended the
// reading instead, if any (ECONNRESET for a reset, EAGAIN for a server
// that sent nothing for kPatience).
struct Received {
  std::string bytes;
  int error = 0;
};

Received ReadToEnd(int fd) {
  Received received;
  char buffer[65536];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) received.error = errno;
    if (n <= 0) return received;
    received.bytes.append(buffer, static_cast<size_t>(n));
  }
}

// An answer taken apart; status 0 when it is no HTTP answer.
struct Response {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  int error = 0;  // as Received has it

  std::string Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "(none)" : found->second;
  }
};

Response Parse(const Received& received) {
  Response response;
  response.error = received.error;
  const std::string& bytes = received.bytes;
  const size_t head_end = bytes.find("\r\n\r\n");
  if (bytes.compare(0, 9, "HTTP/1.1 ") != 0 || head_end == std::string::npos) return response;
  response.status = std::atoi(bytes.substr(9, 3).c_str());
  for (size_t at = bytes.find("\r\n") + 2; at < head_end;) {
    const size_t end = bytes.find("\r\n", at);
    const std::string line = bytes.substr(at, end - at);
    const size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t value = line.find_first_not_of(' ', colon + 1);
    response.headers[name] = value == std::string::npos ? "" : line.substr(value);
    at = end + 2;
  }
  response.body = bytes.substr(head_end + 4);
  return response;
}

// Sends `request` on a new connection and reads the answer to its end.
Response Fetch(const LoopbackListener& listener, const std::string& request) {
  UniqueFd client = Connect(listener);
  if (!Send(client.get(), request)) return {};
  return Parse(ReadToEnd(client.get()));
}

std::string Get(const std::string& target = kPath, const std::string& version = "HTTP/1.1") {
  return "GET " + target + " " + version + "\r\nHost: localhost\r\n\r\n";
}

// Whether the server has closed `fd` (or reset it) within `limit`,
// discarding what it sent before.
bool ClosedWithin(int fd, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[65536];
  for (;;) {
    const auto left = std::max(milliseconds(0),
                               std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()));
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) > 0) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    } else if (left.count() == 0) {
      return false;
    }
  }
}

// Whether the connection `fd` has been reset within `limit`, its data left
// unread meanwhile: a reset is an error on the socket, and both its ways
// shut (POLLERR, POLLHUP), where the server's end of sending would only
// shut the way in. (Not TCP_INFO's state: qemu-user hands the structure
// over short, and on a big-endian machine with its first bytes swapped.)
bool ResetWithin(int fd, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{fd, 0, 0};
    const int ready = poll(&watched, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
    if (ready > 0) return (watched.revents & (POLLERR | POLLHUP)) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Each test has the server's socket and a word list of 1 MiB to serve,
// more than a socket's buffers hold, so that sending takes many writes.
class WordListServerTest : public testing::Test {
 protected:
  WordListServerTest() : listener_(*LoopbackListener::Open(AF_INET)), document_(WordList(1 << 20)) {
    file_ = files_.Write("words.txt", document_);
  }

  // The server on the test's socket, serving the word list with `options`.
  std::unique_ptr<ActivatedServer> Start(const std::vector<std::string>& options = {}) {
    return StartOn({listener_.fd()}, options, file_);
  }

  static std::unique_ptr<ActivatedServer> StartOn(const std::vector<int>& passed, std::vector<std::string> arguments,
                                                  const std::string& file) {
    arguments.push_back(kPath);
    arguments.push_back(file);
    return std::make_unique<ActivatedServer>(WORD_LIST_SERVER_BINARY, passed, arguments);
  }

  // Stops `server` with SIGTERM: it must end with status 0, having said
  // nothing, as normal traffic never makes it.
  static void StopQuietly(ActivatedServer& server) {
    const Exit exit = server.Stop();
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.errors, "");
  }

  void ExpectTheWordList(const Response& response, bool with_body = true) const {
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.error, 0) << std::strerror(response.error);
    EXPECT_EQ(response.Header("content-length"), std::to_string(document_.size()));
    EXPECT_EQ(response.Header("content-type"), "text/plain");
    EXPECT_EQ(response.Header("connection"), "close");
    if (with_body) {
      EXPECT_EQ(response.body.size(), document_.size());
      EXPECT_TRUE(response.body == document_) << "the body differs from the file";
    } else {
      EXPECT_EQ(response.body, "");
    }
  }

  Files files_;
  LoopbackListener listener_;
  std::string document_;
  std::string file_;
};

TEST_F(WordListServerTest, SendsTheFileWholeForGetAndItsHeadersForHead) {
  struct Case {
    std::string method;
    std::string target;
    std::string version;
  };
  std::vector<Case> cases;
  for (const char* method : {"GET", "HEAD"})
    for (const char* target : {kPath.c_str(), "http://localhost:28546/wp-content/uploads/2022/09/words.txt",
                               "HTTP://127.0.0.1/wp-content/uploads/2022/09/words%2etxt"})
      for (const char* version : {"HTTP/1.1", "HTTP/1.0"}) cases.push_back({method, target, version});
  const std::unique_ptr<ActivatedServer> server = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.version);
    const std::string request = c.method + " " + c.target + " " + c.version + "\r\nHost: localhost\r\n\r\n";
    ExpectTheWordList(Fetch(listener_, request), c.method == "GET");
  }
  // The same, with bare LF line ends and a head that comes a byte at a time.
  {
    SCOPED_TRACE("a byte at a time");
    UniqueFd client = Connect(listener_);
    for (char c : "GET " + kPath + " HTTP/1.0\nUser-Agent: slow\n\n") ASSERT_TRUE(Send(client.get(), {&c, 1}));
    ExpectTheWordList(Parse(ReadToEnd(client.get())));
  }
  StopQuietly(*server);
}

TEST_F(WordListServerTest, AnswersOtherRequestsWithTheirError) {
  struct Case {
    std::string request;
    int status;
    bool head_only = false;
  };
  // A request's head whose padding header brings it to `size` bytes.
  const auto head_of_size = [](size_t size) {
    const std::string start = "GET " + kPath + " HTTP/1.1\r\nHost: a\r\nX-Padding: ";
    return start + std::string(size - start.size() - 4, 'a') + "\r\n\r\n";
  };
  // A file beside the served one, which climbing would reach.
  files_.Write("secret", "not to be served\n");
  const Case cases[] = {
      {Get("/"), 404},
      {Get("/secret"), 404},
      {Get("/../secret"), 404},
      {Get("/wp-content/uploads/2022/09/../../../../secret"), 404},
      {Get("/../../etc/passwd"), 404},
      {Get("/%2e%2e/%2e%2e/etc/passwd"), 404},
      {Get("/..%2f..%2fetc%2fpasswd"), 404},
      {Get(kPath + "?x=1"), 404},
      {Get("/%00/../etc/passwd"), 400},
      {Get(kPath + "%00"), 400},
      {Get(kPath + "%zz"), 400},
      {"HEAD /other HTTP/1.1\r\nHost: a\r\n\r\n", 404, true},
      {"POST " + kPath + " HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello", 405},
      {"DELETE " + kPath + " HTTP/1.1\r\nHost: a\r\n\r\n", 405},
      // HTTP/1.1 asks for one Host, and no request may have two.
      {"GET " + kPath + " HTTP/1.1\r\n\r\n", 400},
      {"GET " + kPath + " HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      {"GET " + kPath + " HTTP/1.0\r\nHost: a\r\nhost: a\r\n\r\n", 400},
      {"GET " + kPath + " HTTP/1.0\r\n\r\n", 200},
      // HEAD's answer has no body, whatever its status.
      {"HEAD " + kPath + " HTTP/1.1\r\n\r\n", 400, true},
      {"HEAD " + kPath + " HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, true},
      {"HEAD " + kPath + "%zz HTTP/1.1\r\nHost: a\r\n\r\n", 400, true},
      {"HEAD " + kPath + " HTTP/1.1 x\r\nHost: a\r\n\r\n", 400, true},
      {"HEAD " + kPath + " HTTP/2.0\r\n\r\n", 505, true},
      {"HEAD /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 431, true},
      {Get(kPath, "HTTP/2.0"), 505},
      {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 505},
      {"hello\r\n\r\n", 400},
      {Get(kPath, "HTTP/1.1\r\nHost : localhost"), 400},
      {Get(kPath, "HTTP/1.1\r\nHost: localhost\r\n folded"), 400},
      {std::string("GET ") + kPath + " HTTP/1.1\r\nX: a" + std::string(1, '\0') + "\r\n\r\n", 400},
      // The largest head is served; a byte more is refused.
      {head_of_size(8192), 200},
      {head_of_size(8193), 431},
      {"GET " + kPath + " HTTP/1.1\r\nX-Padding: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 431},
  };
  const std::unique_ptr<ActivatedServer> server = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.request.substr(0, 80)));
    const Response response = Fetch(listener_, c.request);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.error, 0) << std::strerror(response.error);
    EXPECT_EQ(response.Header("connection"), "close");
    if (c.status == 200) {
      EXPECT_TRUE(response.body == document_);
      continue;
    }
    EXPECT_EQ(response.Header("allow"), c.status == 405 ? "GET, HEAD" : "(none)");
    if (c.head_only) {
      EXPECT_EQ(response.body, "");
      EXPECT_NE(response.Header("content-length"), "0");
    } else {
      EXPECT_NE(response.body, "");
      EXPECT_EQ(response.Header("content-length"), std::to_string(response.body.size()));
    }
  }
  StopQuietly(*server);
}

TEST_F(WordListServerTest, AClientThatSendsNothingHoldsUpNoOther) {
  const std::unique_ptr<ActivatedServer> server = Start({"--client-timeout=60"});
  UniqueFd silent = Connect(listener_);
  UniqueFd half_a_head = Connect(listener_);
  ASSERT_TRUE(Send(half_a_head.get(), "GET " + kPath + " HTTP/1.1\r\nHost: loc"));
  ExpectTheWordList(Fetch(listener_, Get()));
  // Answered while both were still waiting, well within their timeout.
  EXPECT_FALSE(ClosedWithin(silent.get(), milliseconds(0)));
  EXPECT_FALSE(ClosedWithin(half_a_head.get(), milliseconds(0)));
  StopQuietly(*server);
}

// A client that keeps a connection busy without ever completing it, in a
// thread of its own until the test ends.
class Lingerer {
 public:
  enum Kind { kSilent, kTrickling, kNotReading };

  Lingerer(const LoopbackListener& listener, Kind kind)
      // A small receive buffer fills at once, so the server's sending stalls.
      : socket_(Connect(listener, kind == kNotReading ? 4096 : 0)) {
    if (kind == kNotReading) Send(socket_.get(), Get());
    if (kind == kTrickling) {
      // A byte of a head that never ends, every tenth of a second, for as
      // long as the server takes them.
      Send(socket_.get(), "GET " + kPath + " HTTP/1.1\r\nX-Slow: ");
      thread_ = std::thread([this] {
        while (!stop_ && Send(socket_.get(), "a")) std::this_thread::sleep_for(milliseconds(100));
      });
    }
  }
  ~Lingerer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  Lingerer(const Lingerer&) = delete;
  Lingerer& operator=(const Lingerer&) = delete;

  int fd() const { return socket_.get(); }

 private:
  UniqueFd socket_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(WordListServerTest, DropsAClientThatTakesLongerThanTheClientTimeout) {
  // Twice a socket's largest buffers at least, so that the answer cannot
  // all be handed to the system before the client reads.
  const std::string large = files_.Write("large.txt", WordList(16 << 20));
  const struct {
    const char* name;
    Lingerer::Kind kind;
  } cases[] = {
      {"silent", Lingerer::kSilent}, {"trickling", Lingerer::kTrickling}, {"not reading", Lingerer::kNotReading}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server exits when idle, which it is only once it has dropped
    // the client; the client itself never lets go.
    const std::unique_ptr<ActivatedServer> server =
        StartOn({listener_.fd()}, {"--client-timeout=1", "--idle-exit=1"}, large);
    Lingerer client(listener_, c.kind);
    const Exit exit = server->Wait(kPatience);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.errors, "");
    if (c.kind != Lingerer::kNotReading) {
      EXPECT_TRUE(ClosedWithin(client.fd(), milliseconds(0)));
    } else {
      // Reset, so that what the kernel still held of the answer for it
      // was thrown away rather than kept for a client that does not read.
      EXPECT_EQ(ReadToEnd(client.fd()).error, ECONNRESET);
    }
  }
}

TEST_F(WordListServerTest, ServesManyClientsAtOnce) {
  // 100 is more than the server answers at once: the rest wait their turn.
  for (const int clients : {40, 100}) {
    SCOPED_TRACE(std::to_string(clients) + " clients");
    const std::unique_ptr<ActivatedServer> server = Start();
    std::vector<Response> responses(static_cast<size_t>(clients));
    std::latch ready(clients);
    std::vector<std::thread> threads;
    for (Response& response : responses)
      threads.emplace_back([&] {
        UniqueFd client = Connect(listener_);
        ready.arrive_and_wait();
        if (Send(client.get(), Get())) response = Parse(ReadToEnd(client.get()));
      });
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < responses.size(); ++i) {
      SCOPED_TRACE("client " + std::to_string(i));
      ExpectTheWordList(responses[i]);
    }
    StopQuietly(*server);
  }
}

// This process's descriptor limit, its soft one raised to its hard one:
// the crowds below need hundreds of descriptors, here and in the server,
// which inherits the limit.
rlim_t RaisedDescriptorLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) std::abort();
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::abort();
  return limit.rlim_cur;
}

// Connections that each keep the server waiting, in one of three ways,
// until the crowd is destroyed: silent, sending a head that never ends a
// byte at a time (all of them from one thread), or sending a request and
// reading none of the answer.
class Crowd {
 public:
  Crowd(const LoopbackListener& listener, Lingerer::Kind kind, size_t size) {
    const std::string start = "GET " + kPath + " HTTP/1.1\r\nHost: a\r\nX-Slow: ";
    for (size_t i = 0; i < size; ++i) {
      // A small receive buffer fills at once, so the server's sending stalls.
      sockets_.push_back(Connect(listener, kind == Lingerer::kNotReading ? 4096 : 0));
      if (kind == Lingerer::kNotReading) Send(sockets_.back().get(), Get());
      if (kind == Lingerer::kTrickling) Send(sockets_.back().get(), start);
    }
    if (kind == Lingerer::kTrickling)
      thread_ = std::thread([this] {
        while (!stop_) {
          for (const UniqueFd& socket : sockets_) send(socket.get(), "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
          std::this_thread::sleep_for(milliseconds(100));
        }
      });
  }
  ~Crowd() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  const std::vector<UniqueFd>& sockets() const { return sockets_; }

 private:
  std::vector<UniqueFd> sockets_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

const struct {
  const char* name;
  Lingerer::Kind kind;
} kStallingKinds[] = {
    {"silent", Lingerer::kSilent}, {"trickling", Lingerer::kTrickling}, {"not reading", Lingerer::kNotReading}};

TEST_F(WordListServerTest, AFetchIsServedBesideHundredsOfStallingClients) {
  // Far more than the server answers at once (64), as many as the
  // descriptors allow here, in this process and in the server, with 64
  // left for the rest.
  const rlim_t limit = RaisedDescriptorLimit();
  const size_t crowd = static_cast<size_t>(std::min<rlim_t>(300, limit - std::min<rlim_t>(limit, 64)));
  for (const auto& c : kStallingKinds) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(crowd) + " of them");
    // The clients' timeout outlasts the fetch's patience: a fetch that
    // waited for stalling clients to time out fails.
    const std::unique_ptr<ActivatedServer> server = Start({"--client-timeout=60"});
    Crowd stalling(listener_, c.kind, crowd);
    ExpectTheWordList(Fetch(listener_, Get()));
    // The server holds them all, so it dropped none of those that have
    // not sent a whole request; those that do not read lose their turn.
    if (c.kind != Lingerer::kNotReading) {
      for (const UniqueFd& socket : stalling.sockets()) ASSERT_FALSE(ClosedWithin(socket.get(), milliseconds(0)));
    }
    StopQuietly(*server);
  }
}

TEST_F(WordListServerTest, AFullTableMakesRoomForANewClient) {
  // The server started with a limit of 64 descriptors holds 50 connections
  // (64 less its own 6 and 8 spare); the crowd is three times that.
  constexpr rlim_t kServerDescriptors = 64;
  constexpr size_t kCrowd = 150;
  RaisedDescriptorLimit();
  for (const auto& c : kStallingKinds) {
    SCOPED_TRACE(c.name);
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t ours = limit.rlim_cur;
    limit.rlim_cur = kServerDescriptors;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    const std::unique_ptr<ActivatedServer> server = Start({"--client-timeout=60"});
    limit.rlim_cur = ours;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    Crowd stalling(listener_, c.kind, kCrowd);
    ExpectTheWordList(Fetch(listener_, Get()));
    // The first to come made room for the later ones; the last are held.
    EXPECT_TRUE(ClosedWithin(stalling.sockets().front().get(), kPatience));
    if (c.kind != Lingerer::kNotReading) {
      EXPECT_FALSE(ClosedWithin(stalling.sockets().back().get(), milliseconds(0)));
    }
    StopQuietly(*server);
  }
}

TEST_F(WordListServerTest, AClientThatSendsMoreThanItsRequestStillGetsTheWholeAnswer) {
  // More than the server reads for a head; closing with it unread would
  // reset the connection, throwing away the answer's unsent end.
  const std::string junk(32 << 10, 'x');
  const std::unique_ptr<ActivatedServer> server = Start();
  {
    SCOPED_TRACE("with the request");
    UniqueFd client = Connect(listener_);
    ASSERT_TRUE(Send(client.get(), Get() + junk));
    // Time for a server that closes at once to do so, before the reading.
    std::this_thread::sleep_for(milliseconds(300));
    ExpectTheWordList(Parse(ReadToEnd(client.get())));
  }
  {
    SCOPED_TRACE("while the answer comes");
    UniqueFd client = Connect(listener_);
    ASSERT_TRUE(Send(client.get(), Get()));
    char first[1];
    ASSERT_EQ(recv(client.get(), first, 1, MSG_PEEK), 1);
    ASSERT_TRUE(Send(client.get(), junk));
    std::this_thread::sleep_for(milliseconds(300));
    ExpectTheWordList(Parse(ReadToEnd(client.get())));
  }
  StopQuietly(*server);
}

TEST_F(WordListServerTest, ExitsWithStatusZeroOnceIdle) {
  const std::unique_ptr<ActivatedServer> server = Start({"--idle-exit=1"});
  const Exit exit = server->Wait(kPatience);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.errors, "");
}

TEST_F(WordListServerTest, AnOpenConnectionKeepsItFromExiting) {
  const std::unique_ptr<ActivatedServer> server = Start({"--idle-exit=1", "--client-timeout=60"});
  // The head comes over some three seconds, longer than the idle exit:
  // a server that exited meanwhile would answer nothing.
  UniqueFd client = Connect(listener_);
  const std::string request = Get();
  for (size_t i = 0; i < request.size(); ++i) {
    ASSERT_TRUE(Send(client.get(), request.substr(i, 1)));
    std::this_thread::sleep_for(milliseconds(3000 / request.size()));
  }
  ExpectTheWordList(Parse(ReadToEnd(client.get())));
  const Exit exit = server->Wait(kPatience);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.errors, "");
}

TEST_F(WordListServerTest, AConnectionAfterTheIdleExitWaitsForTheNextStart) {
  const std::unique_ptr<ActivatedServer> first = Start({"--idle-exit=1"});
  ASSERT_EQ(first->Wait(kPatience).status, 0);
  // The socket, still held as systemd holds it, queues the connection.
  UniqueFd client = Connect(listener_);
  ASSERT_TRUE(Send(client.get(), Get()));
  const std::unique_ptr<ActivatedServer> second = Start({"--idle-exit=1"});
  ExpectTheWordList(Parse(ReadToEnd(client.get())));
  const Exit exit = second->Wait(kPatience);
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.errors, "");
}

TEST_F(WordListServerTest, EndsWithStatusZeroOnSigterm) {
  const std::unique_ptr<ActivatedServer> server = Start({"--client-timeout=60"});
  ExpectTheWordList(Fetch(listener_, Get()));
  // Even with a client that is still sending its head.
  UniqueFd client = Connect(listener_);
  ASSERT_TRUE(Send(client.get(), "GET / HTTP/1.1\r\n"));
  StopQuietly(*server);
  EXPECT_TRUE(ClosedWithin(client.get(), milliseconds(0)));
}

TEST_F(WordListServerTest, ServesEveryPassedSocket) {
  // As the package's socket unit listens: on 127.0.0.1 and on ::1, where
  // the machine has IPv6 on loopback; elsewhere a second IPv4 socket.
  std::optional<LoopbackListener> second = LoopbackListener::Open(AF_INET6);
  if (!second) {
    std::printf("::1 cannot be bound here; the second socket is on 127.0.0.1 too\n");
    second = LoopbackListener::Open(AF_INET);
  }
  const std::unique_ptr<ActivatedServer> server = StartOn({listener_.fd(), second->fd()}, {}, file_);
  for (const LoopbackListener* listener : {&listener_, &*second, &listener_}) {
    SCOPED_TRACE(listener->family() == AF_INET6 ? "::1" : "127.0.0.1");
    ExpectTheWordList(Fetch(*listener, Get()));
  }
  StopQuietly(*server);
}

TEST_F(WordListServerTest, RefusesToStartWithoutWhatItNeeds) {
  enum Passed { kTheSocket, kNothing, kSocketForAnother, kPipe, kUnboundSocket };
  struct Case {
    const char* name;
    Passed passed;
    std::vector<std::string> arguments;
    std::string said;  // found in the sentence on standard error
  };
  const std::string missing = files_.Path("missing.txt");
  const std::string large = files_.Sparse("large.txt", (off_t{64} << 20) + 1);
  const Case cases[] = {
      {"no socket", kNothing, {kPath, file_}, "no listening socket was passed"},
      {"sockets for another process", kSocketForAnother, {kPath, file_}, "no listening socket was passed"},
      {"a pipe", kPipe, {kPath, file_}, "descriptor 3 that systemd passed is not a listening stream socket"},
      {"a socket that does not listen", kUnboundSocket, {kPath, file_}, "is not a listening stream socket"},
      {"a missing file", kTheSocket, {kPath, missing}, "cannot read " + missing + ": " + std::strerror(ENOENT)},
      {"a directory", kTheSocket, {kPath, files_.directory()}, files_.directory() + " is not a regular file"},
      {"a file over 64 MiB", kTheSocket, {kPath, large}, large + " is larger than 64 MiB"},
      {"a relative URL path", kTheSocket, {"words.txt", file_}, "the URL path must begin with /"},
      {"a URL path with a query", kTheSocket, {kPath + "?a", file_}, "the URL path must begin with /"},
      {"no operands", kTheSocket, {}, "usage: word-list-server"},
      {"one operand", kTheSocket, {kPath}, "expected a URL path and a file, got 1 operand"},
      {"an unknown option", kTheSocket, {"--port=80", kPath, file_}, "unknown option --port"},
      {"a bad number", kTheSocket, {"--idle-exit=soon", kPath, file_}, "--idle-exit takes a number of seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    UniqueFd pipe_read(pipe_ends[0]), pipe_write(pipe_ends[1]);
    UniqueFd unbound(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    std::vector<int> passed = {listener_.fd()};
    if (c.passed == kNothing) passed.clear();
    if (c.passed == kPipe) passed = {pipe_read.get()};
    if (c.passed == kUnboundSocket) passed = {unbound.get()};
    ActivatedServer server(WORD_LIST_SERVER_BINARY, passed, c.arguments,
                           c.passed == kSocketForAnother ? ActivatedServer::Recipient::kAnotherProcess
                                                         : ActivatedServer::Recipient::kTheServer);
    const Exit exit = server.Wait(kPatience);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.errors.rfind("word-list-server: ", 0), 0u) << exit.errors;
    EXPECT_NE(exit.errors.find(c.said), std::string::npos) << exit.errors;
  }
}

// The environment that preloads the fault library to fail `call`'s calls
// from the `when`th ("2", or "2+" for that one and all after it) with
// `errors` ("24", or "24,12": the first with 24, the later ones with 12),
// counting them into `counted` when it is given. The library is preloaded
// after AddressSanitizer's runtime, which it asks not to mind.
std::vector<std::string> Fault(const std::string& call, const std::string& errors, const std::string& when,
                               const std::string& counted = "") {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> environment = {
      std::string("LD_PRELOAD=") + FAULT_INJECTION_LIBRARY,
      "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0", "FAULT_CALL=" + call,
      "FAULT_ERRNO=" + errors, "FAULT_WHEN=" + when};
  if (!counted.empty()) environment.push_back("FAULT_COUNTED=" + counted);
  return environment;
}

std::string Number(int error) { return std::to_string(error); }

// The lines of `text` that contain `words`.
size_t LinesWith(const std::string& text, const std::string& words) {
  size_t lines = 0;
  for (size_t at = 0; (at = text.find(words, at)) != std::string::npos; at += words.size()) ++lines;
  return lines;
}

// The server with one of its own calls failing.
class WordListServerFaultTest : public WordListServerTest {
 protected:
  std::unique_ptr<ActivatedServer> StartFaulty(const std::vector<std::string>& fault,
                                               const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = options;
    arguments.push_back(kPath);
    arguments.push_back(file_);
    return std::make_unique<ActivatedServer>(WORD_LIST_SERVER_BINARY, std::vector<int>{listener_.fd()}, arguments,
                                             ActivatedServer::Recipient::kTheServer, fault);
  }
};

// Each errno that accept(2) lists, failing the first accept: an error of
// the one connection being taken is passed over without a word, and the
// next accept takes the client; any other rests the listeners awhile,
// with one line. Either way the client is answered.
TEST_F(WordListServerFaultTest, EachFailureOfAcceptIsRiddenOut) {
  struct Case {
    int error;
    bool said;  // whether the server says it could not accept
  };
  const Case cases[] = {
      // Of the connection taken, or of the network (Linux passes those on).
      {ECONNABORTED, false},
      {EPROTO, false},
      {EPERM, false},
      {ENETDOWN, false},
      {ENOPROTOOPT, false},
      {EHOSTDOWN, false},
      {ENONET, false},
      {EHOSTUNREACH, false},
      {EOPNOTSUPP, false},
      {ENETUNREACH, false},
      {ETIMEDOUT, false},
      // Interrupted, or nothing to take after all: simply tried again.
      {EINTR, false},
      {EAGAIN, false},
      // Out of descriptors, buffers or memory.
      {EMFILE, true},
      {ENFILE, true},
      {ENOBUFS, true},
      {ENOMEM, true},
      // A listener that is none, or a call made wrong: no accept of this
      // server's can fail so, but one that did is told and tried again.
      {EBADF, true},
      {EINVAL, true},
      {ENOTSOCK, true},
      {EFAULT, true},
      // Other errors some kernels return.
      {ENOSR, true},
      {ESOCKTNOSUPPORT, true},
      {EPROTONOSUPPORT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    const std::unique_ptr<ActivatedServer> server = StartFaulty(Fault("accept", Number(c.error), "1"));
    ExpectTheWordList(Fetch(listener_, Get()));
    const Exit exit = server->Stop();
    EXPECT_EQ(exit.status, 0);
    const std::string line = "word-list-server: cannot accept connections (" + std::string(std::strerror(c.error)) +
                             "); trying again shortly\n";
    EXPECT_EQ(exit.errors, c.said ? line : "");
  }
}

// An accept that fails for as long as the condition lasts is tried again
// about once a pause, not in a loop, and each cause is said once.
TEST_F(WordListServerFaultTest, AnAcceptThatKeepsFailingIsTriedAgainAtAPace) {
  const std::string counted = files_.Path("accepts");
  const std::unique_ptr<ActivatedServer> server =
      StartFaulty(Fault("accept", Number(EMFILE) + "," + Number(ENOMEM), "1+", counted));
  const UniqueFd client = Connect(listener_);
  ASSERT_TRUE(Send(client.get(), Get()));
  // Some pauses' worth: a spinning server tries thousands of times.
  std::this_thread::sleep_for(milliseconds(3'500));
  const Exit exit = server->Stop();
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.errors, "word-list-server: cannot accept connections (" + std::string(std::strerror(EMFILE)) +
                             "); trying again shortly\n"
                             "word-list-server: cannot accept connections (" +
                             std::string(std::strerror(ENOMEM)) + "); trying again shortly\n");
  FILE* file = std::fopen(counted.c_str(), "r");
  ASSERT_NE(file, nullptr);
  long accepts = 0;
  EXPECT_EQ(std::fscanf(file, "%ld", &accepts), 1);
  std::fclose(file);
  files_.Written(counted);
  EXPECT_GE(accepts, 2);
  EXPECT_LE(accepts, 10) << "tried again without a pause";
}

// The check of a passed socket failing (libsystemd's fstat and getsockopt
// of it) is no verdict on the socket: the server says the check failed,
// and why, and cannot start.
TEST_F(WordListServerFaultTest, AFailedCheckOfThePassedSocketIsSaid) {
  struct Case {
    const char* call;
    const char* when;
    int error;
  };
  const Case cases[] = {
      {"fstat", "1", EIO},
      {"fstat", "1", ENOMEM},
      // Its type, then whether it listens.
      {"getsockopt", "1", ENOBUFS},
      {"getsockopt", "2", ENOMEM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " call " + c.when + ": " + std::strerror(c.error));
    const std::unique_ptr<ActivatedServer> server = StartFaulty(Fault(c.call, Number(c.error), c.when));
    const Exit exit = server->Wait(kPatience);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.errors, "word-list-server: cannot check descriptor 3 that systemd passed: " +
                               std::string(std::strerror(c.error)) + "\n");
  }
}

// A loop that cannot be set up is a server that cannot start.
TEST_F(WordListServerFaultTest, ALoopThatCannotBeSetUpCannotStart) {
  // The first epoll_ctl on a socket adds the listener.
  const std::unique_ptr<ActivatedServer> server = StartFaulty(Fault("epoll_ctl", Number(ENOMEM), "1"));
  const Exit exit = server->Wait(kPatience);
  EXPECT_EQ(exit.status, 2);
  EXPECT_EQ(exit.errors, "word-list-server: epoll_ctl failed: " + std::string(std::strerror(ENOMEM)) + "\n");
}

// An answer cut short by the server's own failing call: the client gets a
// reset, not a close it could take for the end, the server says so once,
// and goes on to answer the next client whole.
TEST_F(WordListServerFaultTest, AnAnswerCutByAFailingCallIsToldAndReset) {
  struct Case {
    const char* call;
    const char* when;
    int error;
    std::string said;
  };
  const Case cases[] = {
      // The listener's add, then the wait for room to send the rest.
      {"epoll_ctl", "2", ENOMEM,
       "cannot wait on a connection (" + std::string(std::strerror(ENOMEM)) + "); it is dropped"},
      {"epoll_ctl", "2", ENOSPC,
       "cannot wait on a connection (" + std::string(std::strerror(ENOSPC)) + "); it is dropped"},
      {"send", "2", EIO, "cannot send an answer (" + std::string(std::strerror(EIO)) + "); the client is dropped"},
      {"send", "2", ENOBUFS,
       "cannot send an answer (" + std::string(std::strerror(ENOBUFS)) + "); the client is dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " call " + c.when + ": " + std::strerror(c.error));
    // The request waits in the socket before the server starts, so that
    // the answer begins at the accept; a small receive buffer leaves the
    // rest to wait for room.
    const UniqueFd client = Connect(listener_, 16 << 10);
    ASSERT_TRUE(Send(client.get(), Get()));
    const std::unique_ptr<ActivatedServer> server = StartFaulty(Fault(c.call, Number(c.error), c.when));
    // Reading only once the server has given up, so that a client taking
    // the answer as fast as it comes never spares the server its wait.
    EXPECT_TRUE(ResetWithin(client.get(), kPatience));
    const Response cut = Parse(ReadToEnd(client.get()));
    EXPECT_EQ(cut.error, ECONNRESET) << std::strerror(cut.error);
    EXPECT_LT(cut.body.size(), document_.size());
    ExpectTheWordList(Fetch(listener_, Get()));
    const Exit exit = server->Stop();
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.errors, "word-list-server: " + c.said + "\n");
  }
}

// A send buffer that cannot be bounded leaves the system's: every client
// is answered whole, and the server says it once.
TEST_F(WordListServerFaultTest, AnUnboundedSendBufferIsSaidOnce) {
  const std::unique_ptr<ActivatedServer> server = StartFaulty(Fault("setsockopt", Number(ENOMEM), "1+"));
  for (int i = 0; i < 3; ++i) ExpectTheWordList(Fetch(listener_, Get()));
  const Exit exit = server->Stop();
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(LinesWith(exit.errors, "cannot bound a connection's send buffer (" + std::string(std::strerror(ENOMEM)) +
                                       "); it keeps the system's\n"),
            1u)
      << exit.errors;
}

// A read of a request that fails ends that connection unanswered; the
// next client is answered.
TEST_F(WordListServerFaultTest, AFailedReadEndsOnlyItsConnection) {
  for (const int error : {EIO, ENOMEM, ECONNRESET}) {
    SCOPED_TRACE(std::strerror(error));
    const UniqueFd client = Connect(listener_);
    ASSERT_TRUE(Send(client.get(), Get()));
    const std::unique_ptr<ActivatedServer> server = StartFaulty(Fault("recv", Number(error), "1"));
    const Received first = ReadToEnd(client.get());
    EXPECT_EQ(first.bytes, "");
    ExpectTheWordList(Fetch(listener_, Get()));
    StopQuietly(*server);
  }
}

}  // namespace

}  // namespace server
