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
#include <memory>

namespace {

// libxml2's HTTP client gives up on a silent server after this long, and
// then reports the end of the body as if the server had closed it.
constexpr std::chrono::milliseconds kLibraryReadTimeout{60'000};
// Slack for clock granularity when telling a timeout from an early close.
constexpr std::chrono::milliseconds kTimeoutSlack{500};

// Watches the body of the one HTTP response that the parser reads, because
// the library's client reports a reset, a timeout and a short body all as
// an ordinary end of the body.
struct BodyWatch {
  void* http = nullptr;  // the library's HTTP context; the input buffer owns it
  long long received = 0;
  bool reset = false;
  std::string failure;  // empty while the body is whole
};

// Everything one fetch collects through libxml2's process-wide hooks.
struct FetchState {
  xmlExternalEntityLoader previous_loader = nullptr;
  bool watching = false;
  BodyWatch body;
  std::string status_failure;
  std::string messages;
};

// The fetch in progress; the program is single-threaded.
FetchState* current = nullptr;

int WatchedRead(void* context, char* buffer, int len) {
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
    watch->failure = "reading the response failed";
    return n;
  }
  // The library's end of the body. It returns 0 here, with nothing else to
  // tell them apart, for a close, a reset and a read that timed out.
  const auto waited = std::chrono::steady_clock::now() - started;
  const long long announced = xmlNanoHTTPContentLength(watch->http);
  if (watch->reset) {
    watch->failure = "the connection was reset before the response ended";
  } else if (waited >= kLibraryReadTimeout - kTimeoutSlack) {
    watch->failure = "the server stopped sending before the response ended";
  } else if (announced >= 0 && watch->received < announced) {
    watch->failure = "the response ended after " +
                     std::to_string(watch->received) + " of the " +
                     std::to_string(announced) +
                     " bytes that the server announced";
  }
  return 0;
}

int WatchedClose(void* context) {
  return xmlIOHTTPClose(static_cast<BodyWatch*>(context)->http);
}

// The default loader, with the HTTP response's status checked and its body
// watched.
xmlParserInputPtr WatchingLoader(const char* url, const char* id,
                                 xmlParserCtxtPtr ctxt) {
  xmlParserInputPtr input = current->previous_loader(url, id, ctxt);
  if (input == nullptr || current->watching || input->buf == nullptr ||
      input->buf->readcallback != xmlIOHTTPRead)
    return input;
  // The library refuses 4xx and 5xx itself; anything else that is not a
  // success (no status line at all, an unfollowed redirect) has no word list
  // in its body either.
  const int status = xmlNanoHTTPReturnCode(input->buf->context);
  if (status < 200 || status > 299) {
    current->status_failure =
        status == 0 ? "the server did not answer with an HTTP status"
                    : "the server answered with status " + std::to_string(status);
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

void CollectStructured(void* data, xmlErrorPtr error) {
  auto* state = static_cast<FetchState*>(data);
  if (error == nullptr || error->message == nullptr) return;
  state->messages += "  ";
  state->messages += error->message;
  if (state->messages.back() != '\n') state->messages += '\n';
}

void CollectGeneric(void* data, const char* format, ...) {
  auto* state = static_cast<FetchState*>(data);
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  state->messages += line;
}

// Points libxml2's hooks at one fetch for the life of the scope.
class HooksInstalled {
 public:
  explicit HooksInstalled(FetchState* state) {
    state->previous_loader = xmlGetExternalEntityLoader();
    current = state;
    xmlSetStructuredErrorFunc(state, CollectStructured);
    xmlSetGenericErrorFunc(state, CollectGeneric);
    xmlSetExternalEntityLoader(WatchingLoader);
  }
  ~HooksInstalled() {
    xmlSetExternalEntityLoader(current->previous_loader);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    current = nullptr;
  }
  HooksInstalled(const HooksInstalled&) = delete;
  HooksInstalled& operator=(const HooksInstalled&) = delete;
};

struct ParserDeleter {
  void operator()(htmlParserCtxtPtr ctxt) const { htmlFreeParserCtxt(ctxt); }
};
struct DocDeleter {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
}  // namespace

void Markup::Free::operator()(unsigned char* bytes) const { xmlFree(bytes); }

Result<Markup> FetchSerialised(const std::string& address) {
  FetchState state;
  std::string cause;
  Markup serialised;
  {
    HooksInstalled hooks(&state);
    std::unique_ptr<htmlParserCtxt, ParserDeleter> parser(htmlNewParserCtxt());
    std::unique_ptr<xmlDoc, DocDeleter> doc;
    if (parser)
      doc.reset(htmlCtxtReadFile(parser.get(), address.c_str(), nullptr, 0));
    if (!parser) {
      cause = "the HTML parser could not be created";
    } else if (!state.status_failure.empty()) {
      cause = state.status_failure;
    } else if (!state.body.failure.empty()) {
      cause = state.body.failure;
    } else if (!doc) {
      cause = "no document could be read from it";
    } else if (parser->disableSAX != 0 || parser->errNo == XML_ERR_NO_MEMORY) {
      // The parser stopped before the end, e.g. at its limit on the size of
      // one text, and kept only what came before.
      cause = "the parser stopped before the end of the document";
    } else {
      // The parser's buffers are done with; free them before the markup
      // is written out beside the tree.
      parser.reset();
      xmlChar* bytes = nullptr;
      int size = 0;
      htmlDocDumpMemory(doc.get(), &bytes, &size);
      Markup owned(bytes, size < 0 ? 0 : static_cast<size_t>(size));
      if (bytes == nullptr || size < 0)
        cause = "the document could not be serialised";
      else
        serialised = std::move(owned);
    }
  }
  if (!cause.empty()) {
    std::string error = "Could not fetch the word list from " + address + ": " +
                        cause + ".";
    if (!state.messages.empty()) error += "\nlibxml2 reported:\n" + state.messages;
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return Result<Markup>::Fail(std::move(error));
  }
  return Result<Markup>::Ok(std::move(serialised));
}
