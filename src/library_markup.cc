/*
 * Passes a body through libxml2's HTML parser and back out as markup, then, for LibraryWords,
 * through the word pass.
 */
#include "src/library_markup.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/xmlerror.h>

#include "src/words.h"
#include "src/xml_error.h"

namespace {
void DropMessage(void*, const char*, ...) {}
void DropError(void*, XmlErrorArg) {}
}  // namespace

std::string LibraryMarkup(std::string_view body, const char* encoding) {
  // The hooks belong to the whole process, so the library stays silent only between this pair of
  // calls and the pair after the parse.
  xmlSetGenericErrorFunc(nullptr, DropMessage);
  xmlSetStructuredErrorFunc(nullptr, DropError);
  htmlParserCtxtPtr parser = htmlNewParserCtxt();
  htmlDocPtr doc = htmlCtxtReadMemory(parser, body.data(), static_cast<int>(body.size()), "words.txt", encoding, 0);
  htmlFreeParserCtxt(parser);
  // Null brings back the library's defaults, not the hooks set before the call, so a
  // MessagesCollected in scope would stop collecting here.
  xmlSetGenericErrorFunc(nullptr, nullptr);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc == nullptr) return "(no document)";
  xmlChar* bytes = nullptr;
  int size = 0;
  htmlDocDumpMemory(doc, &bytes, &size);
  xmlFreeDoc(doc);
  std::string markup(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  // The dump is libxml2's own allocation, released here once the string has copied it.
  xmlFree(bytes);
  return markup;
}

std::vector<std::string> LibraryWords(std::string_view body, size_t limit) {
  Result<std::vector<std::string>> words = Words(LibraryMarkup(body), limit);
  // A failed pass gives an empty list, which a caller cannot tell from a body without words.
  return words.ok() ? std::move(words.value()) : std::vector<std::string>{};
}
