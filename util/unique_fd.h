// UniqueFd: the one owner of a file descriptor, which it closes when it is
// destroyed or given another. Moving hands the descriptor on; nothing else
// may close it.
#ifndef DOMAIN_NAMES_UTIL_UNIQUE_FD_H_
#define DOMAIN_NAMES_UTIL_UNIQUE_FD_H_

#include <unistd.h>

#include <utility>

namespace util {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd` over; -1 owns nothing.
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes the descriptor, if any. A failing close is not retried: on
  // Linux the descriptor is gone whatever close() says.
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace util

#endif  // DOMAIN_NAMES_UTIL_UNIQUE_FD_H_
