// A parsed document written back to markup, piece by piece into a sink, so
// that the markup is never held whole: the same encoding and formatting
// that libxml2's htmlDocDumpMemory() gives. The caller owns the document
// and the sink; the serialiser only reads the one and calls the other.
#ifndef DOMAIN_NAMES_SRC_MARKUP_MARKUP_SERIALISER_H_
#define DOMAIN_NAMES_SRC_MARKUP_MARKUP_SERIALISER_H_

#include <libxml/tree.h>

#include <cstddef>
#include <exception>

#include "src/markup/markup_sink.h"

namespace markup {

// What serialising into a sink came to.
struct Serialised {
  bool ok = false;                      // the whole document reached the sink
  size_t written = 0;                   // the bytes the sink took
  bool refused = false;                 // the sink returned false
  std::exception_ptr thrown = nullptr;  // what the sink threw, kept from libxml2
};

// Serialises `doc` into `sink`. Fails (ok false) when the serialiser
// failed, the sink refused a piece, or the sink threw; whatever it threw
// is held in `thrown` for the caller to throw on, once libxml2 is out of
// the way.
Serialised SerialiseInto(xmlDocPtr doc, const MarkupSink& sink);

}  // namespace markup

#endif  // DOMAIN_NAMES_SRC_MARKUP_MARKUP_SERIALISER_H_
