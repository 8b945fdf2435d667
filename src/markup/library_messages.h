// libxml2's messages, collected through the library's process-wide error
// hooks while a fetch runs, rather than printed: a fetch hands them back
// only when it fails. Its I/O errors are left out: the parser reads only
// through the response, whose failure the fetch names itself. The
// collector in scope owns the hooks and puts back the ones that were there
// before when it ends.
#ifndef DOMAIN_NAMES_SRC_MARKUP_LIBRARY_MESSAGES_H_
#define DOMAIN_NAMES_SRC_MARKUP_LIBRARY_MESSAGES_H_

#include <libxml/xmlerror.h>

#include <string>

namespace markup {

// What one fetch collects.
struct LibraryMessages {
  std::string text;   // each message on its own line, indented
  bool lost = false;  // there was no memory to keep one
};

// Points libxml2's error hooks at `messages` for the life of the scope.
// Never fails: a message that finds no memory marks `messages` as lost.
// Not reentrant: the hooks are the process's. REQUIRES: `messages`
// outlives the scope.
class MessagesCollected {
 public:
  explicit MessagesCollected(LibraryMessages* messages);
  ~MessagesCollected();
  MessagesCollected(const MessagesCollected&) = delete;
  MessagesCollected& operator=(const MessagesCollected&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

}  // namespace markup

#endif  // DOMAIN_NAMES_SRC_MARKUP_LIBRARY_MESSAGES_H_
