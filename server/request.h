// A client's request, judged from its head alone: the request line and
// header lines up to the first empty line, as received. The server serves
// one path and never reads a body, so the judgement is the status of the
// answer and whether the answer has a body. Pure functions over bytes: no
// sockets, no file system.
#ifndef DOMAIN_NAMES_SERVER_REQUEST_H_
#define DOMAIN_NAMES_SERVER_REQUEST_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace server {

// The most bytes a request's head may take, its empty line included; a
// longer one is answered 431.
inline constexpr size_t kMaxHeadSize = 8192;

// The statuses the server answers with.
enum class Status {
  kOk = 200,
  kBadRequest = 400,
  kNotFound = 404,
  kMethodNotAllowed = 405,
  kHeadTooLarge = 431,
  kVersionNotSupported = 505,
};

// What a request gets.
struct Verdict {
  Status status;
  bool head_only;  // the method was HEAD: the answer has no body

  bool operator==(const Verdict&) const = default;
};

// Finds where a head ends in what a connection has received so far, as it
// grows: each call looks only at the bytes that came since the last one,
// and remembers how far a line end had got, so that an end split across
// reads is found as well. Lines end with LF or CR LF; empty lines before
// the request line belong to the head but do not end it.
class HeadScanner {
 public:
  // How many bytes of `received` the head takes, its empty line included,
  // once the head is complete; nothing while it is not. Never fails.
  // REQUIRES: `received` begins with what the previous calls were given,
  // and no previous call found the end.
  std::optional<size_t> Scan(std::string_view received);

 private:
  // Where the scan stands: in the empty lines before the request line (at
  // a line's start, or after its CR), in a line of the head, or at the
  // start of a line after one (or after its CR), where an end would be.
  enum class State { kLeading, kLeadingCr, kInLine, kLineStart, kLineStartCr };

  size_t scanned_ = 0;
  State state_ = State::kLeading;
};

// HeadScanner's answer for `received` in one piece. Never fails.
std::optional<size_t> HeadEnd(std::string_view received);

// Whether the request in `received` (a head, whole or not) has the method
// HEAD, whose answer has no body whatever its status: its request line,
// after the empty lines before it, begins with "HEAD ". Never fails.
bool AsksForHeadersOnly(std::string_view received);

// Judges `head` (as HeadEnd delimits it; a head without its empty line is
// judged as far as it goes) for a server of `served_path` alone: 200 for
// GET or HEAD of that path, origin-form or absolute-form, after its
// percent escapes are decoded; 404 for any other path or any query; 405
// for other methods; 505 for HTTP versions other than 1.x; 400 for a head
// that is not well-formed HTTP/1.x (control bytes, NUL, folded or nameless
// header lines, bad escapes, a decoded NUL), or that has more than one
// Host header, or none in HTTP/1.1 (RFC 9112, section 3.2). The answer to
// HEAD has no body, whatever its status. Never fails.
Verdict Judge(std::string_view head, std::string_view served_path);

}  // namespace server

#endif  // DOMAIN_NAMES_SERVER_REQUEST_H_
