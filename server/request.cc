#include "server/request.h"

#include <string>

#include "util/ascii.h"

namespace server {

namespace {

// RFC 9110's tchar: what methods and header names are made of.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsTokenChar(c)) return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = util::AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Control bytes, DEL included, which no line may hold but a header
// value's tabs.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// Takes the next line off `text`, without its LF or CR LF. The last line
// may lack its end.
std::string_view NextLine(std::string_view& text) {
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Empty lines before the request line, which RFC 9112 asks servers to
// skip: some clients send a CR LF after a previous request's body.
size_t LeadingEmptyLines(std::string_view text) {
  size_t at = 0;
  for (;;) {
    if (text.substr(at, 1) == "\n")
      at += 1;
    else if (text.substr(at, 2) == "\r\n")
      at += 2;
    else
      return at;
  }
}

enum class Version { kOne, kOther, kMalformed };

// "HTTP/1.1", "HTTP/1.0" and other minors of 1 (answered as 1.1), other
// majors ("HTTP/2.0", "HTTP/2") or garbage.
Version ReadVersion(std::string_view version) {
  constexpr std::string_view kName = "HTTP/";
  if (version.substr(0, kName.size()) != kName) return Version::kMalformed;
  version.remove_prefix(kName.size());
  const bool major_only = version.size() == 1 && IsDigit(version[0]);
  const bool major_minor = version.size() == 3 && IsDigit(version[0]) && version[1] == '.' && IsDigit(version[2]);
  // HTTP/2 and later name their version without a minor; "HTTP/1" is no version.
  if (major_only) return version[0] >= '2' ? Version::kOther : Version::kMalformed;
  if (!major_minor) return Version::kMalformed;
  return version[0] == '1' ? Version::kOne : Version::kOther;
}

// Whether `line` is a header line that HTTP/1.1 accepts: a token, a colon
// right after it, and a value of visible bytes, blanks and obs-text.
bool IsHeaderLine(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
  for (char c : line.substr(colon + 1))
    if (IsControl(c) && c != '\t') return false;
  return true;
}

// Whether the header line `line` (as IsHeaderLine accepts) is a Host's;
// field names are case-insensitive.
bool IsHostLine(std::string_view line) { return util::StartsWithIgnoringCase(line, "host:"); }

enum class Match { kServed, kOther, kMalformed };

// Decodes the percent escapes of `path` into `decoded`. False for an
// escape without two hex digits, or one that stands for NUL.
bool Decode(std::string_view path, std::string& decoded) {
  decoded.clear();
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    if (i + 2 >= path.size()) return false;
    const int high = HexValue(path[i + 1]);
    const int low = HexValue(path[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// Whether `target` names `served_path`: origin-form ("/path") or
// absolute-form with the http scheme ("http://host:port/path"), whatever
// the host, since only this machine reaches the server. The path is
// compared as given, with no dot segments resolved: a path that climbs
// is just another path.
Match MatchTarget(std::string_view target, std::string_view served_path) {
  if (target.find('#') != std::string_view::npos) return Match::kMalformed;
  std::string_view path;
  constexpr std::string_view kScheme = "http://";
  if (!target.empty() && target.front() == '/') {
    path = target;
  } else if (util::StartsWithIgnoringCase(target, kScheme)) {
    std::string_view rest = target.substr(kScheme.size());
    const size_t authority_end = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authority_end);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return Match::kMalformed;
    rest.remove_prefix(authority.size());
    path = rest;
  } else {
    return Match::kMalformed;
  }
  const size_t query = path.find('?');
  std::string decoded;
  if (!Decode(path.substr(0, query), decoded)) return Match::kMalformed;
  // The program never asks with a query; one means some other resource.
  if (query != std::string_view::npos) return Match::kOther;
  // "http://host" asks for the root.
  const std::string_view asked = decoded.empty() ? std::string_view("/") : std::string_view(decoded);
  return asked == served_path ? Match::kServed : Match::kOther;
}

}  // namespace

std::optional<size_t> HeadScanner::Scan(std::string_view received) {
  for (size_t at = scanned_; at < received.size(); ++at) {
    const char c = received[at];
    switch (state_) {
      case State::kLeading:
        state_ = c == '\n' ? State::kLeading : c == '\r' ? State::kLeadingCr : State::kInLine;
        break;
      case State::kLeadingCr:
        state_ = c == '\n' ? State::kLeading : State::kInLine;
        break;
      case State::kInLine: {
        // Most bytes are inside lines: skip to the line's end at once.
        const size_t end = received.find('\n', at);
        if (end == std::string_view::npos) {
          scanned_ = received.size();
          return std::nullopt;
        }
        at = end;
        state_ = State::kLineStart;
        break;
      }
      case State::kLineStart:
      case State::kLineStartCr:
        if (c == '\n') return at + 1;
        state_ = c == '\r' && state_ == State::kLineStart ? State::kLineStartCr : State::kInLine;
        break;
    }
  }
  scanned_ = received.size();
  return std::nullopt;
}

std::optional<size_t> HeadEnd(std::string_view received) { return HeadScanner().Scan(received); }

bool AsksForHeadersOnly(std::string_view received) {
  constexpr std::string_view kHead = "HEAD ";
  return received.substr(LeadingEmptyLines(received), kHead.size()) == kHead;
}

Verdict Judge(std::string_view head, std::string_view served_path) {
  const bool head_only = AsksForHeadersOnly(head);
  const Verdict bad{Status::kBadRequest, head_only};
  head.remove_prefix(LeadingEmptyLines(head));
  const std::string_view request_line = NextLine(head);

  // method SP request-target SP HTTP-version, single spaces, nothing else.
  for (char c : request_line)
    if (IsControl(c)) return bad;
  const size_t first_space = request_line.find(' ');
  if (first_space == std::string_view::npos) return bad;
  const size_t second_space = request_line.find(' ', first_space + 1);
  if (second_space == std::string_view::npos) return bad;
  const std::string_view method = request_line.substr(0, first_space);
  const std::string_view target = request_line.substr(first_space + 1, second_space - first_space - 1);
  const std::string_view version = request_line.substr(second_space + 1);
  if (!IsToken(method) || target.empty()) return bad;
  for (char c : target)
    if (static_cast<unsigned char>(c) >= 0x80) return bad;

  switch (ReadVersion(version)) {
    case Version::kOne:
      break;
    case Version::kOther:
      return {Status::kVersionNotSupported, head_only};
    case Version::kMalformed:
      return bad;
  }

  // The header lines up to the empty line; a line that begins with a
  // blank continues the one before (obs-fold), which servers may refuse.
  size_t hosts = 0;
  for (std::string_view line = NextLine(head); !line.empty(); line = NextLine(head)) {
    if (!IsHeaderLine(line)) return bad;
    if (IsHostLine(line)) ++hosts;
  }
  // HTTP/1.0 may leave Host out; no request may name two hosts.
  if (hosts > 1 || (hosts == 0 && version != "HTTP/1.0")) return bad;

  if (method != "GET" && !head_only) return {Status::kMethodNotAllowed, false};
  switch (MatchTarget(target, served_path)) {
    case Match::kServed:
      return {Status::kOk, head_only};
    case Match::kOther:
      return {Status::kNotFound, head_only};
    case Match::kMalformed:
      break;
  }
  return {Status::kBadRequest, head_only};
}

}  // namespace server
