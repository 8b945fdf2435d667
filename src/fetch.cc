#include "src/fetch.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "src/http_failures.h"
#include "src/http_response.h"
#include "src/xml_error.h"

namespace {

// What one fetch collects through libxml2's process-wide error hooks.
struct Messages {
  std::string text;
  bool lost = false;  // there was no memory to keep one
};

void AddMessage(Messages* messages, std::string_view message) noexcept {
  try {
    messages->text += "  ";
    messages->text += message;
    if (messages->text.back() != '\n') messages->text += '\n';
  } catch (...) {
    messages->lost = true;
  }
}

void CollectStructured(void* data, XmlErrorArg error) noexcept {
  if (error != nullptr && error->message != nullptr) AddMessage(static_cast<Messages*>(data), error->message);
}

void CollectGeneric(void* data, const char* format, ...) noexcept {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  AddMessage(static_cast<Messages*>(data), line);
}

// Points libxml2's error hooks at one fetch's messages for the life of the
// scope, and puts back the ones that were there before.
class MessagesCollected {
 public:
  explicit MessagesCollected(Messages* messages)
      : generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(messages, CollectStructured);
    xmlSetGenericErrorFunc(messages, CollectGeneric);
  }
  ~MessagesCollected() {
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  MessagesCollected(const MessagesCollected&) = delete;
  MessagesCollected& operator=(const MessagesCollected&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

// Where the serialiser writes: the caller's sink, kept from throwing into
// libxml2.
struct SinkState {
  const MarkupSink* sink = nullptr;
  size_t written = 0;
  bool refused = false;
  std::exception_ptr thrown = nullptr;
};

int WriteToSink(void* context, const char* bytes, int length) noexcept {
  auto* state = static_cast<SinkState*>(context);
  try {
    if (!(*state->sink)(std::string_view(bytes, static_cast<size_t>(length)))) {
      state->refused = true;
      return -1;
    }
  } catch (...) {
    state->thrown = std::current_exception();
    return -1;
  }
  state->written += static_cast<size_t>(length);
  return length;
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
    while (node != nullptr && node->next == nullptr) node = node->parent == reinterpret_cast<xmlNodePtr>(doc) ? nullptr : node->parent;
    if (node != nullptr) node = node->next;
  }
}

// Serialises `doc` into `sink` as htmlDocDumpMemory() would into memory:
// the same encoding and the same formatting. Returns false if the
// serialiser failed.
bool SerialiseInto(xmlDocPtr doc, SinkState* sink) {
  xmlCharEncodingHandlerPtr encoder = nullptr;
#if LIBXML_VERSION >= 21400
  // The encoding the document was read in, else ASCII with HTML's entities.
  const char* encoding = doc->encoding != nullptr ? reinterpret_cast<const char*>(doc->encoding) : "HTML";
  if (xmlOpenCharEncodingHandler(encoding, /*output=*/1, &encoder) != XML_ERR_OK) return false;
#else
  // The encoding its <meta> declares, else ASCII with HTML's entities.
  if (const char* encoding = reinterpret_cast<const char*>(htmlGetMetaEncoding(doc))) {
    if (xmlParseCharEncoding(encoding) != XML_CHAR_ENCODING_UTF8)
      encoder = xmlFindCharEncodingHandler(encoding);
  } else {
    encoder = xmlFindCharEncodingHandler("HTML");
    if (encoder == nullptr) encoder = xmlFindCharEncodingHandler("ascii");
  }
#endif
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(WriteToSink, nullptr, sink, encoder);
  if (out == nullptr) return false;
  htmlDocContentDumpFormatOutput(out, doc, nullptr, 1);
  const bool failed = out->error != 0;
  // Closing flushes what is left.
  return xmlOutputBufferClose(out) >= 0 && !failed;
}

// The response's body, as the parser reads it.
int ReadBody(void* response, char* buffer, int size) noexcept {
  return static_cast<HttpResponse*>(response)->Read(buffer, size);
}
// The response outlives the parse; the fetch closes it.
int KeepOpen(void*) noexcept { return 0; }

// The charset that libxml2's own loader hands the parser for a response's
// Content-Type: its charset parameter, for XML media types only. Other
// documents are left to the parser, which reads their <meta> or guesses.
std::optional<std::string> CharsetForParser(const std::string& content_type) {
  const std::string media_type = content_type.substr(0, content_type.find_first_of(" \t;,"));
  if (media_type.find("/xml") == std::string::npos && media_type.find("+xml") == std::string::npos)
    return std::nullopt;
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

struct ParserDeleter {
  void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};
struct DocDeleter {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
}  // namespace

Result<size_t> FetchSerialised(const std::string& address, const MarkupSink& sink, const HttpLimits& limits) {
  Messages messages;
  SinkState written{.sink = &sink};
  std::string cause;
  {
    MessagesCollected collected(&messages);
    Result<std::unique_ptr<HttpResponse>> response = HttpResponse::Get(address, limits);
    std::unique_ptr<htmlParserCtxt, ParserDeleter> parser;
    std::unique_ptr<xmlDoc, DocDeleter> doc;
    if (!response.ok()) {
      cause = response.error();
    } else if (const int status = response.value()->head().status; status == 0) {
      cause = Describe(HttpFailure::kNoStatus, limits);
    } else if (status < 200 || status > 299) {
      // 4xx and 5xx, and a redirect that was not followed (304, or one
      // without a Location): no word list in the body.
      cause = "the server answered with status " + std::to_string(status);
    } else if (parser.reset(htmlNewParserCtxt()); !parser) {
      cause = "the HTML parser could not be created";
    } else {
      HttpResponse& body = *response.value();
      const std::optional<std::string> charset = CharsetForParser(body.head().content_type);
      doc.reset(htmlCtxtReadIO(parser.get(), ReadBody, KeepOpen, &body, body.head().address.c_str(),
                               charset ? charset->c_str() : nullptr, 0));
      if (std::string failure = body.failure(); !failure.empty()) {
        cause = std::move(failure);
      } else if (!doc) {
        cause = "no document could be read from it";
      } else if (StoppedEarly(parser.get())) {
        cause = "the parser stopped before the end of the document";
      } else {
        // The parser's buffers and the connection are done with; free them
        // before the markup is written out.
        parser.reset();
        response.value().reset();
        ShrinkLongTexts(doc.get());
        if (!SerialiseInto(doc.get(), &written) && !written.thrown)
          cause = written.refused ? "the markup was refused part way" : "the document could not be serialised";
      }
    }
  }
  if (written.thrown) std::rethrow_exception(written.thrown);
  if (!cause.empty()) {
    std::string error = "Could not fetch the word list from " + address + ": " + cause + ".";
    if (!messages.text.empty()) error += "\nlibxml2 reported:\n" + messages.text;
    if (messages.lost) error += "\n(some of libxml2's messages were lost for lack of memory)";
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return Result<size_t>::Fail(std::move(error));
  }
  return Result<size_t>::Ok(written.written);
}
