#include "src/markup/markup_serialiser.h"

#include <libxml/HTMLtree.h>
#include <libxml/encoding.h>
#include <libxml/xmlIO.h>

#include <algorithm>

namespace markup {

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

// The most the encoding buffer is handed at once: libxml2 2.14 and later
// encode at most 64 KiB of what is waiting each time they are written to,
// and the rest only when the buffer is closed, all at once.
constexpr int kEncodedSlice = 64 << 10;

// Hands what the serialiser wrote on to the encoding buffer `context`, a
// slice at a time, so that each slice is encoded and reaches the sink
// before the next: a long text, which the serialiser writes whole, is
// neither held twice nor scanned only after it has all been encoded.
int WriteToEncoder(void* context, const char* bytes, int length) noexcept {
  auto* encoded = static_cast<xmlOutputBufferPtr>(context);
  for (int at = 0; at < length; at += kEncodedSlice) {
    if (xmlOutputBufferWrite(encoded, std::min(kEncodedSlice, length - at), bytes + at) < 0) return -1;
  }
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
    if (xmlParseCharEncoding(encoding) != XML_CHAR_ENCODING_UTF8) encoder = xmlFindCharEncodingHandler(encoding);
  } else {
    encoder = xmlFindCharEncodingHandler("HTML");
    if (encoder == nullptr) encoder = xmlFindCharEncodingHandler("ascii");
  }
#endif
  // The serialiser writes into a buffer of its own, which hands everything
  // on to the one that encodes.
  xmlOutputBufferPtr encoded = xmlOutputBufferCreateIO(WriteToSink, nullptr, sink, encoder);
  if (encoded == nullptr) return false;
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(WriteToEncoder, nullptr, encoded, nullptr);
  bool ok = out != nullptr;
  if (ok) {
    htmlDocContentDumpFormatOutput(out, doc, nullptr, 1);
    ok = out->error == 0;
    // Closing flushes what is left, the first buffer into the second.
    ok = xmlOutputBufferClose(out) >= 0 && ok;
  }
  ok = encoded->error == 0 && ok;
  return xmlOutputBufferClose(encoded) >= 0 && ok;
}

}  // namespace

Serialised SerialiseInto(xmlDocPtr doc, const MarkupSink& sink) {
  Serialised result;
  SinkState state{.sink = &sink, .result = &result};
  result.ok = Write(doc, &state);
  return result;
}

}  // namespace markup
