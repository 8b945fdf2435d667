// The toolkit's one failure: a Tcl command that failed, or a value that Tcl
// cannot take. Every call of the toolkit that can fail throws this.
#ifndef DOMAIN_NAMES_TOOLKIT_ERROR_H_
#define DOMAIN_NAMES_TOOLKIT_ERROR_H_

#include <stdexcept>
#include <string>
#include <utility>

namespace toolkit {

// A Tcl command that failed, with Tcl's own trace of where it failed.
class Error : public std::runtime_error {
 public:
  Error(const std::string& message, std::string tcl_trace)
      : std::runtime_error(message), tcl_trace_(std::move(tcl_trace)) {}

  // Tcl's errorInfo for the failure; may be empty.
  const std::string& tcl_trace() const { return tcl_trace_; }

 private:
  std::string tcl_trace_;
};

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_ERROR_H_
