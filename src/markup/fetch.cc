// The fetch put together: the response, the parse and the serialising,
// with libxml2's messages collected throughout.
#include "src/markup/fetch.h"

#include <exception>
#include <memory>
#include <string>

#include "src/http/http_failures.h"
#include "src/http/http_response.h"
#include "src/markup/html_document.h"
#include "src/markup/library_messages.h"
#include "src/markup/markup_serialiser.h"

using util::Result;

namespace markup {

Result<size_t> FetchSerialised(const std::string& address, const MarkupSink& sink, const http::HttpLimits& limits) {
  LibraryMessages messages;
  Serialised written;
  std::string cause;
  {
    MessagesCollected collected(&messages);
    Result<std::unique_ptr<http::HttpResponse>> response = http::HttpResponse::Get(address, limits);
    if (!response.ok()) {
      cause = response.error();
    } else if (const int status = response.value()->head().status; status == 0) {
      cause = http::Describe(http::HttpFailure::kNotHttp, limits);
    } else if (status < 200 || status > 299) {
      // 4xx and 5xx, and a redirect that was not followed (304, or one
      // without a Location): no word list in the body.
      cause = "the server answered with status " + std::to_string(status);
    } else if (Result<HtmlDocument> doc = ParseBody(std::move(response.value())); !doc.ok()) {
      cause = doc.error();
    } else {
      written = SerialiseInto(doc.value().get(), sink);
      if (!written.ok && !written.thrown)
        cause = written.refused ? "the markup was refused part way" : "the document could not be serialised";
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

}  // namespace markup
