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

#include <string>

#include "src/result.h"

// Fetches and parses the HTML document at `address` and returns it
// serialised. Fails with a sentence naming the address and the cause,
// followed by the library's messages. Not reentrant: it swaps libxml2's
// process-wide error and loader hooks for the duration of the call.
Result<std::string> FetchSerialised(const std::string& address);

#endif  // DOMAIN_NAMES_FETCH_H_
