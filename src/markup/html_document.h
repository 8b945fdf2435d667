// An HTML document read by libxml2's parser from a response's body as it
// arrives, and held as the library's tree. The caller owns the document;
// the parser and the response are freed once it has been read.
#ifndef DOMAIN_NAMES_SRC_MARKUP_HTML_DOCUMENT_H_
#define DOMAIN_NAMES_SRC_MARKUP_HTML_DOCUMENT_H_

#include <libxml/tree.h>

#include <memory>

#include "src/http/http_response.h"
#include "util/result.h"

namespace markup {

// Frees a document the parser made.
struct DocumentDeleter {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
// A parsed document, freed with its owner.
using HtmlDocument = std::unique_ptr<xmlDoc, DocumentDeleter>;

// Parses the body of `response` into a document, frees the parser and the
// response, and gives back the room the parser left at the end of long
// texts. Fails with a sentence when the body failed (HttpResponse's
// failure()), no document came of it, or the parser stopped before its
// end (its size limit on one text, or no memory); libxml2's own messages
// go to its error hooks. REQUIRES: `response` is not null.
util::Result<HtmlDocument> ParseBody(std::unique_ptr<http::HttpResponse> response);

}  // namespace markup

#endif  // DOMAIN_NAMES_SRC_MARKUP_HTML_DOCUMENT_H_
