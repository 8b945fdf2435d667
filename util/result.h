// Result<T>: a value, or the sentence that says why there is none. Library
// functions return it instead of throwing; the caller decides who sees it.
#ifndef DOMAIN_NAMES_UTIL_RESULT_H_
#define DOMAIN_NAMES_UTIL_RESULT_H_

#include <string>
#include <utility>
#include <variant>

namespace util {

template <typename T>
class [[nodiscard]] Result {
 public:
  static Result Ok(T value) { return Result(std::move(value)); }
  static Result Fail(std::string error) { return Result(Failed{}, std::move(error)); }

  bool ok() const { return state_.index() == 0; }

  // REQUIRES: ok()
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }

  // REQUIRES: !ok()
  const std::string& error() const { return std::get<1>(state_); }

 private:
  struct Failed {};
  explicit Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failed, std::string error) : state_(std::in_place_index<1>, std::move(error)) {}

  std::variant<T, std::string> state_;
};

}  // namespace util

#endif  // DOMAIN_NAMES_UTIL_RESULT_H_
