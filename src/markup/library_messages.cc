#include "src/markup/library_messages.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "src/http/xml_error.h"

namespace markup {

namespace {

void AddMessage(LibraryMessages* messages, std::string_view message) noexcept {
  try {
    messages->text += "  ";
    messages->text += message;
    if (messages->text.back() != '\n') messages->text += '\n';
  } catch (...) {
    messages->lost = true;
  }
}

void CollectStructured(void* data, http::XmlErrorArg error) noexcept {
  // The parser reads only through the response's Read(); an I/O error of
  // its own (libxml2 2.14 and later say "Unknown IO error") only echoes
  // that read's failure, which the fetch names in its own words.
  if (error == nullptr || error->message == nullptr || error->domain == XML_FROM_IO) return;
  AddMessage(static_cast<LibraryMessages*>(data), error->message);
}

void CollectGeneric(void* data, const char* format, ...) noexcept {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  AddMessage(static_cast<LibraryMessages*>(data), line);
}

}  // namespace

MessagesCollected::MessagesCollected(LibraryMessages* messages)
    : generic_(xmlGenericError),
      generic_context_(xmlGenericErrorContext),
      structured_(xmlStructuredError),
      structured_context_(xmlStructuredErrorContext) {
  xmlSetStructuredErrorFunc(messages, CollectStructured);
  xmlSetGenericErrorFunc(messages, CollectGeneric);
}

MessagesCollected::~MessagesCollected() {
  xmlSetGenericErrorFunc(generic_context_, generic_);
  xmlSetStructuredErrorFunc(structured_context_, structured_);
}

}  // namespace markup
