#include "src/markup_serialiser.h"

#include <libxml/HTMLtree.h>
#include <libxml/encoding.h>
#include <libxml/xmlIO.h>

namespace {

// Where the serialiser writes: the caller's sink, kept from throwing into
// libxml2.
struct SinkState {
  const MarkupSink* sink = nullptr;
  Serialised* result = nullptr;
};

int WriteToSink(void* context, const char* bytes, int length) noexcept {
  auto* state = static_cast<SinkState*>(context);
  try {
    if (!(*state->sink)(std::string_view(bytes, static_cast<size_t>(length)))) {
      state->result->refused = true;
      return -1;
    }
  } catch (...) {
    state->result->thrown = std::current_exception();
    return -1;
  }
  state->result->written += static_cast<size_t>(length);
  return length;
}

// Writes `doc` through `sink`; whether the serialiser succeeded.
bool Write(xmlDocPtr doc, SinkState* sink) {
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

}  // namespace

Serialised SerialiseInto(xmlDocPtr doc, const MarkupSink& sink) {
  Serialised result;
  SinkState state{.sink = &sink, .result = &result};
  result.ok = Write(doc, &state);
  return result;
}
