// A libFuzzer target for the word-list server's reading of requests. The
// input is what a client sends; the server's path is the word list's. The
// head that HeadEnd() finds must be a prefix ending in an empty line, and
// the same however the reads split it; the verdict must be one the server
// answers with, its answer must announce the length it sends, a HEAD's
// answer must have no body whatever its status, a request served must
// have one Host (HTTP/1.1) or at most one (HTTP/1.0), and line ends must
// not matter: LF and CR LF give the same verdict.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/answer.h"
#include "server/request.h"

using server::Answer;
using server::AnswerFor;
using server::HeadEnd;
using server::HeadScanner;
using server::Judge;
using server::Status;
using server::Verdict;

namespace {

constexpr std::string_view kPath = "/wp-content/uploads/2022/09/words.txt";
constexpr size_t kDocumentSize = 1234;

// `head` with each CR LF made a bare LF, or nothing when it holds a CR
// elsewhere, which would then end a line where it did not.
bool WithBareLineEnds(std::string_view head, std::string& bare) {
  bare.clear();
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] != '\r') {
      bare += head[i];
      continue;
    }
    if (i + 1 >= head.size() || head[i + 1] != '\n') return false;
  }
  return true;
}

// What `answer` announces as its body's length, and what it sends.
struct Lengths {
  size_t announced;
  size_t sent;
};

Lengths LengthsOf(const Answer& answer) {
  const std::string& prefix = answer.prefix;
  const size_t head_end = prefix.find("\r\n\r\n");
  constexpr std::string_view kLength = "\r\nContent-Length: ";
  const size_t length_at = prefix.find(kLength);
  if (head_end == std::string::npos || length_at == std::string::npos || length_at > head_end) std::abort();
  const size_t announced = std::strtoul(prefix.c_str() + length_at + kLength.size(), nullptr, 10);
  return {announced, prefix.size() - head_end - 4 + (answer.with_document ? kDocumentSize : 0)};
}

// An answer sends what it announces; HEAD's announces as GET's would and
// sends nothing.
void CheckAnswer(const Verdict& verdict) {
  const Lengths as_get = LengthsOf(AnswerFor({verdict.status, false}, kDocumentSize));
  if (as_get.sent != as_get.announced) std::abort();
  if (verdict.head_only) {
    const Lengths as_head = LengthsOf(AnswerFor(verdict, kDocumentSize));
    if (as_head.sent != 0 || as_head.announced != as_get.announced) std::abort();
  }
}

// `received` fed to a HeadScanner as reads of the lengths that its own
// bytes give, one to 16 bytes each, until the end is found.
std::optional<size_t> EndInPieces(std::string_view received) {
  HeadScanner scanner;
  size_t read = 0;
  while (read < received.size()) {
    read = std::min(received.size(), read + 1 + static_cast<unsigned char>(received[read]) % 16);
    if (const std::optional<size_t> end = scanner.Scan(received.substr(0, read))) return end;
  }
  return std::nullopt;
}

// The lines of `head` without their LF or CR LF, the empty lines before
// the request line left out.
std::vector<std::string_view> LinesOf(std::string_view head) {
  while (head.substr(0, 1) == "\n" || head.substr(0, 2) == "\r\n") head.remove_prefix(head[0] == '\n' ? 1 : 2);
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const size_t end = head.find('\n');
    std::string_view line = head.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    lines.push_back(line);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
  }
  return lines;
}

// A request answered with other than 400 or 505 has a well-formed head:
// one Host in HTTP/1.1, at most one in HTTP/1.0.
void CheckHosts(std::string_view head, const Verdict& verdict) {
  if (verdict.status == Status::kBadRequest || verdict.status == Status::kVersionNotSupported) return;
  const std::vector<std::string_view> lines = LinesOf(head);
  if (lines.empty()) std::abort();
  size_t hosts = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view name = lines[i].substr(0, lines[i].find(':'));
    if (name.size() == 4 &&
        std::equal(name.begin(), name.end(), "host", [](char a, char b) { return (a | 0x20) == b; }))
      ++hosts;
  }
  const bool one_dot_zero = lines[0].size() >= 8 && lines[0].substr(lines[0].size() - 8) == "HTTP/1.0";
  if (hosts > 1 || (hosts == 0 && !one_dot_zero)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const std::optional<size_t> end = HeadEnd(received);
  std::string_view head = received;
  if (end) {
    if (*end > received.size() || *end < 2 || received[*end - 1] != '\n') std::abort();
    head = received.substr(0, *end);
    // The first end: no shorter prefix is a whole head.
    if (HeadEnd(received.substr(0, *end - 1))) std::abort();
  }
  if (EndInPieces(received) != end) std::abort();
  const Verdict verdict = Judge(head, kPath);
  switch (verdict.status) {
    case Status::kOk:
    case Status::kNotFound:
    case Status::kMethodNotAllowed:
    case Status::kBadRequest:
    case Status::kVersionNotSupported:
      break;
    default:
      std::abort();  // 431 is the connection's to give
  }
  if (verdict.status == Status::kOk && head.find('\0') != std::string_view::npos) std::abort();
  // HEAD, whatever else the head holds, gets no body (CheckAnswer).
  const std::vector<std::string_view> lines = LinesOf(head);
  if (!lines.empty() && lines[0].substr(0, 5) == "HEAD " && !verdict.head_only) std::abort();
  CheckAnswer(verdict);
  CheckHosts(head, verdict);
  std::string bare;
  if (WithBareLineEnds(head, bare) && !(Judge(bare, kPath) == verdict)) std::abort();
  return 0;
}
