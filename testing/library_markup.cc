/*
 * Builds expected results in layers: libxml2 parses and serialises the body, words::Words() picks
 * words from that markup, and each word is joined with the keyword into a line. A failure of
 * words::Words() becomes an empty list, so it looks the same as a body without words.
 */
#include "testing/library_markup.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/xmlerror.h>

#include <algorithm>

#include "src/http/xml_error.h"
#include "src/words/words.h"

namespace test_support {

namespace {
void DropMessage(void*, const char*, ...) {}
void DropError(void*, http::XmlErrorArg) {}

// Reads `body` to the parser a few kilobytes at a time, as a network would.
struct Stream {
  // What the parser has not read yet; only a view, so the body must outlive the parse.
  std::string_view rest;
};
int ReadStream(void* context, char* buffer, int size) {
  auto* stream = static_cast<Stream*>(context);
  // With a `size` of 4000, a body of 10000 bytes goes out as 4000, 4000 and 2000; the next read
  // gives 0, the end of the stream.
  const size_t n = std::min(stream->rest.size(), static_cast<size_t>(size));
  std::copy_n(stream->rest.data(), n, buffer);
  stream->rest.remove_prefix(n);
  return static_cast<int>(n);
}
int CloseStream(void*) { return 0; }
}  // namespace

std::string LibraryMarkup(std::string_view body, const char* encoding) {
  xmlSetGenericErrorFunc(nullptr, DropMessage);
  xmlSetStructuredErrorFunc(nullptr, DropError);
  htmlParserCtxtPtr parser = htmlNewParserCtxt();
  // Read as a stream, not from memory: libxml2 2.14 and later guess the
  // encoding of an undeclared document differently for the two.
  Stream stream{body};
  htmlDocPtr doc = htmlCtxtReadIO(parser, ReadStream, CloseStream, &stream, "words.txt", encoding, 0);
  htmlFreeParserCtxt(parser);
  // Null restores libxml2's default handlers, not ones that a caller had set before.
  xmlSetGenericErrorFunc(nullptr, nullptr);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc == nullptr) return "(no document)";
  xmlChar* bytes = nullptr;
  int size = 0;
  htmlDocDumpMemory(doc, &bytes, &size);
  xmlFreeDoc(doc);
  // The buffer is libxml2's allocation, so it is copied before xmlFree() releases it.
  std::string markup(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  xmlFree(bytes);
  return markup;
}

std::vector<std::string> LibraryWords(std::string_view body, size_t limit) {
  util::Result<std::vector<std::string>> words = words::Words(LibraryMarkup(body), limit);
  return words.ok() ? std::move(words.value()) : std::vector<std::string>{};
}

std::string LibraryNames(std::string_view body, const std::string& keyword, bool in_front, size_t limit) {
  std::string names;
  // With the keyword "k", "alpha" becomes "kalpha" in front or "alphak" behind, each line ending
  // in a newline.
  for (const std::string& word : LibraryWords(body, limit))
    names += (in_front ? keyword + word : word + keyword) + "\n";
  return names;
}

}  // namespace test_support
