#include "src/fetch.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/nanohttp.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

namespace {

// libxml2's HTTP client gives up on a silent server after this long, and
// then reports the end of the body as if the server had closed it.
constexpr std::chrono::milliseconds kLibraryReadTimeout{60'000};
// Slack for clock granularity when telling a timeout from an early close.
constexpr std::chrono::milliseconds kTimeoutSlack{500};

// How the body of the response ended, when it did not end whole.
enum class BodyFailure { kNone, kReadFailed, kReset, kStalled, kShort };

// Watches the body of the one HTTP response that the parser reads, because
// the library's client reports a reset, a timeout and a short body all as
// an ordinary end of the body. Its callbacks run inside libxml2, so they
// only record; the sentences are made afterwards.
struct BodyWatch {
  void* http = nullptr;  // the library's HTTP context; the input buffer owns it
  long long received = 0;
  long long announced = -1;
  bool reset = false;
  BodyFailure failure = BodyFailure::kNone;
};

// Everything one fetch collects through libxml2's process-wide hooks.
struct FetchState {
  xmlExternalEntityLoader previous_loader = nullptr;
  bool watching = false;
  BodyWatch body;
  int refused_status = -1;  // the HTTP status of a response refused for it
  std::string messages;
  bool messages_lost = false;  // there was no memory to keep one
};

// The fetch in progress; the program is single-threaded.
FetchState* current = nullptr;

int WatchedRead(void* context, char* buffer, int len) noexcept {
  auto* watch = static_cast<BodyWatch*>(context);
  errno = 0;
  const auto started = std::chrono::steady_clock::now();
  const int n = xmlIOHTTPRead(watch->http, buffer, len);
  // A reset can end a read that still returns the bytes that came before it.
  if (errno == ECONNRESET || errno == ESHUTDOWN) watch->reset = true;
  if (n > 0) {
    watch->received += n;
    return n;
  }
  if (n < 0) {
    watch->failure = BodyFailure::kReadFailed;
    return n;
  }
  // The library's end of the body. It returns 0 here, with nothing else to
  // tell them apart, for a close, a reset and a read that timed out.
  const auto waited = std::chrono::steady_clock::now() - started;
  watch->announced = xmlNanoHTTPContentLength(watch->http);
  if (watch->reset)
    watch->failure = BodyFailure::kReset;
  else if (waited >= kLibraryReadTimeout - kTimeoutSlack)
    watch->failure = BodyFailure::kStalled;
  else if (watch->announced >= 0 && watch->received < watch->announced)
    watch->failure = BodyFailure::kShort;
  return 0;
}

int WatchedClose(void* context) noexcept {
  return xmlIOHTTPClose(static_cast<BodyWatch*>(context)->http);
}

std::string Describe(const BodyWatch& body) {
  switch (body.failure) {
    case BodyFailure::kNone:
      return "";
    case BodyFailure::kReadFailed:
      return "reading the response failed";
    case BodyFailure::kReset:
      return "the connection was reset before the response ended";
    case BodyFailure::kStalled:
      return "the server stopped sending before the response ended";
    case BodyFailure::kShort:
      return "the response ended after " + std::to_string(body.received) + " of the " +
             std::to_string(body.announced) + " bytes that the server announced";
  }
  return "";
}

// The default loader, with the HTTP response's status checked and its body
// watched.
xmlParserInputPtr WatchingLoader(const char* url, const char* id,
                                 xmlParserCtxtPtr ctxt) noexcept {
  xmlParserInputPtr input = current->previous_loader(url, id, ctxt);
  if (input == nullptr || current->watching || input->buf == nullptr ||
      input->buf->readcallback != xmlIOHTTPRead)
    return input;
  // The library refuses 4xx and 5xx itself; anything else that is not a
  // success (no status line at all, an unfollowed redirect) has no word list
  // in its body either.
  const int status = xmlNanoHTTPReturnCode(input->buf->context);
  if (status < 200 || status > 299) {
    current->refused_status = status;
    xmlFreeInputStream(input);
    return nullptr;
  }
  current->watching = true;
  current->body.http = input->buf->context;
  input->buf->context = &current->body;
  input->buf->readcallback = WatchedRead;
  input->buf->closecallback = WatchedClose;
  return input;
}

void AddMessage(FetchState* state, std::string_view message) noexcept {
  try {
    state->messages += "  ";
    state->messages += message;
    if (state->messages.back() != '\n') state->messages += '\n';
  } catch (...) {
    state->messages_lost = true;
  }
}

void CollectStructured(void* data, xmlErrorPtr error) noexcept {
  if (error != nullptr && error->message != nullptr)
    AddMessage(static_cast<FetchState*>(data), error->message);
}

void CollectGeneric(void* data, const char* format, ...) noexcept {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  AddMessage(static_cast<FetchState*>(data), line);
}

// Points libxml2's hooks at one fetch for the life of the scope, and puts
// back the ones that were there before.
class HooksInstalled {
 public:
  explicit HooksInstalled(FetchState* state)
      : generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    state->previous_loader = xmlGetExternalEntityLoader();
    current = state;
    xmlSetStructuredErrorFunc(state, CollectStructured);
    xmlSetGenericErrorFunc(state, CollectGeneric);
    xmlSetExternalEntityLoader(WatchingLoader);
  }
  ~HooksInstalled() {
    xmlSetExternalEntityLoader(current->previous_loader);
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
    current = nullptr;
  }
  HooksInstalled(const HooksInstalled&) = delete;
  HooksInstalled& operator=(const HooksInstalled&) = delete;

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
// the same encoding (the document's own, else HTML's, else ASCII) and the
// same formatting. Returns false if the serialiser failed.
bool SerialiseInto(xmlDocPtr doc, SinkState* sink) {
  xmlCharEncodingHandlerPtr encoder = nullptr;
  if (const char* encoding = reinterpret_cast<const char*>(htmlGetMetaEncoding(doc))) {
    if (xmlParseCharEncoding(encoding) != XML_CHAR_ENCODING_UTF8)
      encoder = xmlFindCharEncodingHandler(encoding);
  } else {
    encoder = xmlFindCharEncodingHandler("HTML");
    if (encoder == nullptr) encoder = xmlFindCharEncodingHandler("ascii");
  }
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(WriteToSink, nullptr, sink, encoder);
  if (out == nullptr) return false;
  htmlDocContentDumpFormatOutput(out, doc, nullptr, 1);
  const bool failed = out->error != 0;
  // Closing flushes what is left.
  return xmlOutputBufferClose(out) >= 0 && !failed;
}

struct ParserDeleter {
  void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};
struct DocDeleter {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
}  // namespace

Result<size_t> FetchSerialised(const std::string& address, const MarkupSink& sink) {
  FetchState state;
  SinkState written{.sink = &sink};
  std::string cause;
  {
    HooksInstalled hooks(&state);
    std::unique_ptr<htmlParserCtxt, ParserDeleter> parser(htmlNewParserCtxt());
    std::unique_ptr<xmlDoc, DocDeleter> doc;
    if (parser)
      doc.reset(htmlCtxtReadFile(parser.get(), address.c_str(), nullptr, 0));
    if (!parser) {
      cause = "the HTML parser could not be created";
    } else if (state.refused_status == 0) {
      cause = "the server did not answer with an HTTP status";
    } else if (state.refused_status > 0) {
      cause = "the server answered with status " + std::to_string(state.refused_status);
    } else if (state.body.failure != BodyFailure::kNone) {
      cause = Describe(state.body);
    } else if (!doc) {
      cause = "no document could be read from it";
    } else if (parser->disableSAX != 0 || parser->errNo == XML_ERR_NO_MEMORY) {
      // The parser stopped before the end, e.g. at its limit on the size of
      // one text, and kept only what came before.
      cause = "the parser stopped before the end of the document";
    } else {
      // The parser's buffers are done with; free them before the markup
      // is written out.
      parser.reset();
      ShrinkLongTexts(doc.get());
      if (!SerialiseInto(doc.get(), &written) && !written.thrown)
        cause = written.refused ? "the markup was refused part way"
                                : "the document could not be serialised";
    }
  }
  if (written.thrown) std::rethrow_exception(written.thrown);
  if (!cause.empty()) {
    std::string error = "Could not fetch the word list from " + address + ": " + cause + ".";
    if (!state.messages.empty()) error += "\nlibxml2 reported:\n" + state.messages;
    if (state.messages_lost) error += "\n(some of libxml2's messages were lost for lack of memory)";
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return Result<size_t>::Fail(std::move(error));
  }
  return Result<size_t>::Ok(written.written);
}
