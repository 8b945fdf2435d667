// The bytes that answer a verdict: the status line, the headers, and for
// an error its short text. The document itself is not copied in; the
// caller sends it after the prefix when the answer says so. Every answer
// closes the connection.
#ifndef DOMAIN_NAMES_SERVER_ANSWER_H_
#define DOMAIN_NAMES_SERVER_ANSWER_H_

#include <cstddef>
#include <string>

#include "server/request.h"

namespace server {

struct Answer {
  std::string prefix;          // the head, and an error's body unless head_only
  bool with_document = false;  // the document follows the prefix
};

// The answer to `verdict` for a document of `document_size` bytes: 200
// with the document's length, or the error's status with a text of its
// own (and for 405, the methods allowed). A HEAD request gets the same
// headers without a body. Never fails.
Answer AnswerFor(const Verdict& verdict, size_t document_size);

}  // namespace server

#endif  // DOMAIN_NAMES_SERVER_ANSWER_H_
