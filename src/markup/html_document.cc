#include "src/markup/html_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <optional>
#include <string>

using util::Result;

namespace markup {

namespace {

// The response's body, as the parser reads it.
int ReadBody(void* response, char* buffer, int size) noexcept {
  return static_cast<http::HttpResponse*>(response)->Read(buffer, size);
}
// The response outlives the parse; ParseBody frees it.
int KeepOpen(void*) noexcept { return 0; }

// The charset that libxml2's own loader hands the parser for a response's
// Content-Type: its charset parameter, for XML media types only. Other
// documents are left to the parser, which reads their <meta> or guesses.
std::optional<std::string> CharsetForParser(const std::string& content_type) {
  const std::string media_type = content_type.substr(0, content_type.find_first_of(" \t;,"));
  if (media_type.find("/xml") == std::string::npos && media_type.find("+xml") == std::string::npos) return std::nullopt;
  const size_t found = content_type.find("charset=");
  if (found == std::string::npos) return std::nullopt;
  const size_t start = found + std::strlen("charset=");
  return content_type.substr(start, content_type.find_first_of(" \t;,", start) - start);
}

// Whether the parser stopped before the end of its input (at its limit on
// the size of one text, or out of memory), keeping only what came before.
bool StoppedEarly(htmlParserCtxtPtr parser) {
#if LIBXML_VERSION >= 21400
  return xmlCtxtIsStopped(parser) != 0 || parser->errNo == XML_ERR_NO_MEMORY;
#else
  return parser->disableSAX != 0 || parser->errNo == XML_ERR_NO_MEMORY;
#endif
}

// Gives back the room that the parser left at the end of long texts. It
// grows a text's buffer by doubling as it reads, so a long text holds up to
// twice its length, and the serialiser copies the text whole beside it.
void ShrinkLongTexts(xmlDocPtr doc) {
  constexpr int kLong = 1 << 16;
  xmlNodePtr node = xmlDocGetRootElement(doc);
  while (node != nullptr) {
    if (node->type == XML_TEXT_NODE && node->content != nullptr &&
        node->content != reinterpret_cast<xmlChar*>(&node->properties) &&
        (doc->dict == nullptr || !xmlDictOwns(doc->dict, node->content))) {
      const int length = xmlStrlen(node->content);
      if (length >= kLong) {
        if (auto* shrunk = static_cast<xmlChar*>(xmlRealloc(node->content, static_cast<size_t>(length) + 1)))
          node->content = shrunk;
      }
    }
    // Depth first, without recursion.
    if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
      node = node->children;
      continue;
    }
    while (node != nullptr && node->next == nullptr)
      node = node->parent == reinterpret_cast<xmlNodePtr>(doc) ? nullptr : node->parent;
    if (node != nullptr) node = node->next;
  }
}

struct ParserDeleter {
  void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};

}  // namespace

Result<HtmlDocument> ParseBody(std::unique_ptr<http::HttpResponse> response) {
  using Parsed = Result<HtmlDocument>;
  std::unique_ptr<htmlParserCtxt, ParserDeleter> parser(htmlNewParserCtxt());
  if (!parser) return Parsed::Fail("the HTML parser could not be created");
  http::HttpResponse& body = *response;
  const std::optional<std::string> charset = CharsetForParser(body.head().content_type);
  HtmlDocument doc(htmlCtxtReadIO(parser.get(), ReadBody, KeepOpen, &body, body.head().address.c_str(),
                                  charset ? charset->c_str() : nullptr, 0));
  if (std::string failure = body.failure(); !failure.empty()) return Parsed::Fail(std::move(failure));
  if (!doc) return Parsed::Fail("no document could be read from it");
  if (StoppedEarly(parser.get()))
    return Parsed::Fail("the list was too large: the parser stopped before the end of the document");
  // The parser's buffers and the connection are done with; free them
  // before the markup is written out.
  parser.reset();
  response.reset();
  ShrinkLongTexts(doc.get());
  return Parsed::Ok(std::move(doc));
}

}  // namespace markup
