// What the server serves: one URL path, and the bytes of one file sent for
// it, read once at start so that no request reaches the file system. The
// server holds the Site for its whole run; connections refer to it.
#ifndef DOMAIN_NAMES_SERVER_SITE_H_
#define DOMAIN_NAMES_SERVER_SITE_H_

#include <cstddef>
#include <string>

#include "util/result.h"

namespace server {

struct Site {
  std::string path;      // decoded, as requests are compared with it
  std::string document;  // sent for `path`
};

// The most bytes a served file may have: the whole file stays in memory.
inline constexpr size_t kMaxDocumentSize = size_t{64} << 20;

// The site serving the file `file` at `path`. Fails, with a sentence
// naming what is wrong, when `path` is no absolute path without a query,
// or when `file` cannot be read whole, is no regular file, or holds more
// than `max_size` bytes.
util::Result<Site> LoadSite(std::string path, const std::string& file, size_t max_size = kMaxDocumentSize);

}  // namespace server

#endif  // DOMAIN_NAMES_SERVER_SITE_H_
