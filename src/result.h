// Result<T>: a value, or the sentence that says why there is none. Library
// functions return it instead of throwing; the caller decides who sees it.
#ifndef DOMAIN_NAMES_RESULT_H_
#define DOMAIN_NAMES_RESULT_H_

#include <string>
#include <utility>
#include <variant>

template <typename T>
class [[nodiscard]] Result {
 public:
  static Result Ok(T value) { return Result(std::move(value)); }
  static Result Fail(std::string error) {
    Result result;
    result.state_.template emplace<1>(std::move(error));
    return result;
  }

  bool ok() const { return state_.index() == 0; }

  // REQUIRES: ok()
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }

  // REQUIRES: !ok()
  const std::string& error() const { return std::get<1>(state_); }

 private:
  Result() = default;
  explicit Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}

  std::variant<T, std::string> state_;
};

#endif  // DOMAIN_NAMES_RESULT_H_
