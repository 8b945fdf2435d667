// Fetching the word list: libxml2's HTML parser reads the body of an
// http:// address as it arrives (HttpResponse: libxml2's own HTTP client,
// or libcurl where the library has none), and the parsed document is
// serialised back to markup with the library's default settings, piece by
// piece into a sink, so that the markup is never held whole.
//
// A fetch either yields the whole document or fails: no response, a status
// other than 2xx, a body shorter than the server announced, a reset, stalled
// or too slow connection, or a text beyond the parser's size limit is a
// failure. Failures are found before the first piece reaches the sink,
// except one in serialising itself; a caller that acts on the pieces acts
// only once the fetch has succeeded. The library's own messages are
// collected during the fetch and handed back only with a failure, so a
// fetch that succeeds prints nothing.
#ifndef DOMAIN_NAMES_SRC_MARKUP_FETCH_H_
#define DOMAIN_NAMES_SRC_MARKUP_FETCH_H_

#include <cstddef>
#include <string>

#include "src/http/http_response.h"
#include "src/markup/markup_sink.h"
#include "util/result.h"

namespace markup {

// Fetches and parses the HTML document at `address` and serialises it into
// `sink`, with the response held to `limits`. Returns the number of bytes
// of markup, or fails with a sentence naming the address and the cause,
// followed by the library's messages. Whatever `sink` throws is thrown on,
// once libxml2 is out of the way. Not reentrant: it swaps libxml2's
// process-wide error hooks for the duration of the call.
util::Result<size_t> FetchSerialised(const std::string& address, const MarkupSink& sink,
                                     const http::HttpLimits& limits = {});

}  // namespace markup

#endif  // DOMAIN_NAMES_SRC_MARKUP_FETCH_H_
