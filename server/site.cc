#include "server/site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/unique_fd.h"

using util::Result;

namespace server {

namespace {

// Takes the error as an argument, so that errno is copied before building the string can change
// it.
std::string CannotRead(const std::string& file, int error) {
  return "cannot read " + file + ": " + std::strerror(error);
}

// Whether a request could ever name `path`: it begins with a slash and
// holds visible ASCII only, without the query's or fragment's marks.
bool IsServablePath(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  for (char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte >= 0x7f || c == '?' || c == '#') return false;
  }
  return true;
}

}  // namespace

Result<Site> LoadSite(std::string path, const std::string& file, size_t max_size) {
  if (!IsServablePath(path))
    return Result<Site>::Fail("the URL path must begin with / and hold no blanks, ? or #; got '" + path + "'");
  util::UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return Result<Site>::Fail(CannotRead(file, errno));
  struct stat status;
  if (fstat(fd.get(), &status) != 0) return Result<Site>::Fail(CannotRead(file, errno));
  if (!S_ISREG(status.st_mode)) return Result<Site>::Fail(file + " is not a regular file");
  const auto too_large = [&] {
    return Result<Site>::Fail(file + " is larger than " + std::to_string(max_size >> 20) +
                              " MiB, the most this server holds in memory");
  };
  if (static_cast<unsigned long long>(status.st_size) > max_size) return too_large();
  Site site{std::move(path), {}};
  // Read straight into the document's own buffer, sized by fstat, and
  // kept as it is: the list is never copied. A byte more than the size
  // lets the read that finds the end come without growing the buffer;
  // and the reading goes on to the end rather than trust the size, as
  // the file may have grown since (or shrunk, which needs nothing).
  site.document.resize(static_cast<size_t>(status.st_size) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == site.document.size()) {
      if (filled > max_size) return too_large();
      site.document.resize(std::min(filled * 2, max_size + 1));
    }
    const ssize_t n = read(fd.get(), site.document.data() + filled, site.document.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Result<Site>::Fail(CannotRead(file, errno));
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  site.document.resize(filled);
  return Result<Site>::Ok(std::move(site));
}

}  // namespace server
