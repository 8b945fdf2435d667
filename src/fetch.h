// Fetching the word list: libxml2's HTML parser reads an http:// address
// through the library's own HTTP client, and the parsed document is
// serialised back to markup with the library's default settings.
//
// A fetch either yields the whole document or fails: an error status, a body
// shorter than the server announced, a reset or timed-out connection, or a
// text beyond the parser's size limit is a failure, never part of a
// document. The library's own messages are collected during the fetch and
// handed back only with a failure, so a fetch that succeeds prints nothing.
#ifndef DOMAIN_NAMES_FETCH_H_
#define DOMAIN_NAMES_FETCH_H_

#include <memory>
#include <string>
#include <string_view>

#include "src/result.h"

// Markup written by libxml2's serialiser, held in the library's own buffer
// so that it is never copied.
class Markup {
 public:
  Markup() = default;
  Markup(unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes_.get()), size_};
  }

 private:
  struct Free {
    void operator()(unsigned char* bytes) const;
  };
  std::unique_ptr<unsigned char, Free> bytes_;
  size_t size_ = 0;
};

// Fetches and parses the HTML document at `address` and returns it
// serialised. Fails with a sentence naming the address and the cause,
// followed by the library's messages. Not reentrant: it swaps libxml2's
// process-wide error and loader hooks for the duration of the call.
Result<Markup> FetchSerialised(const std::string& address);

#endif  // DOMAIN_NAMES_FETCH_H_
