/*
 * Turns a verdict into the bytes that open its answer. WordingOf() gives each status its reason
 * and, for an error, a short text; AnswerFor() builds the head around them and flags whether the
 * caller must send the document next.
 */
#include "server/answer.h"

#include <string_view>

namespace server {

namespace {

struct Wording {
  std::string_view reason;
  std::string_view text;  // the body of an error
};

Wording WordingOf(Status status) {
  switch (status) {
    case Status::kOk:
      return {"OK", ""};
    case Status::kBadRequest:
      return {"Bad Request", "The request is not well-formed HTTP/1.1.\n"};
    case Status::kNotFound:
      return {"Not Found", "Only the word list is served here.\n"};
    case Status::kMethodNotAllowed:
      return {"Method Not Allowed", "The word list is read with GET or HEAD.\n"};
    case Status::kHeadTooLarge:
      return {"Request Header Fields Too Large", "The request's head is over 8 KiB.\n"};
    case Status::kVersionNotSupported:
      return {"HTTP Version Not Supported", "Only HTTP/1.0 and HTTP/1.1 are spoken here.\n"};
  }
  // Reached only by a value that is none of the cases above.
  return {"Internal Server Error", "\n"};
}

}  // namespace

Answer AnswerFor(const Verdict& verdict, size_t document_size) {
  const Wording wording = WordingOf(verdict.status);
  const bool ok = verdict.status == Status::kOk;
  // Counts the same text that is appended below, so the announced length matches the body: 35 for
  // the 404 text, its line end included. HEAD announces it too.
  const size_t length = ok ? document_size : wording.text.size();
  Answer answer;
  answer.prefix = "HTTP/1.1 " + std::to_string(static_cast<int>(verdict.status)) + " ";
  answer.prefix += wording.reason;
  answer.prefix += "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) + "\r\n";
  if (verdict.status == Status::kMethodNotAllowed) answer.prefix += "Allow: GET, HEAD\r\n";
  answer.prefix += "Connection: close\r\n\r\n";
  // For 200 the text is empty, so the prefix ends at the blank line and the document can follow
  // directly.
  if (!verdict.head_only) answer.prefix += wording.text;
  answer.with_document = ok && !verdict.head_only;
  return answer;
}

}  // namespace server
