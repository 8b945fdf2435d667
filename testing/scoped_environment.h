// A variable of the test process's environment, set (or unset) for a
// scope and put back as it was at its end. Tests only: the environment is
// the process's, so no other thread may read it meanwhile.
#ifndef DOMAIN_NAMES_TESTING_SCOPED_ENVIRONMENT_H_
#define DOMAIN_NAMES_TESTING_SCOPED_ENVIRONMENT_H_

#include <cstdlib>
#include <optional>
#include <string>

namespace test_support {

class ScopedEnvironment {
 public:
  // Sets `name` to `value`, or unsets it when `value` is null.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    Put(value);
  }
  ~ScopedEnvironment() { Put(before_ ? before_->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Put(const char* value) {
    if (value != nullptr)
      setenv(name_.c_str(), value, 1);
    else
      unsetenv(name_.c_str());
  }

  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_SCOPED_ENVIRONMENT_H_
