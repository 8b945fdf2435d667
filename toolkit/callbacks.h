// The C++ callbacks that a Tk registers as Tcl commands, and the report of
// one that fails.
//
// A CallbackRegistry owns every callback registered through it; the
// commands point into it, so it must outlive the interpreter that holds
// them. A callback's C++ exception never crosses Tcl's frames: it is
// reported on standard error, with its chain of nested causes, and the
// event loop goes on. For the toolkit's own files.
#ifndef DOMAIN_NAMES_TOOLKIT_CALLBACKS_H_
#define DOMAIN_NAMES_TOOLKIT_CALLBACKS_H_

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/values.h"

struct Tcl_Obj;

namespace toolkit {

class Interpreter;

class CallbackRegistry {
 public:
  CallbackRegistry();
  ~CallbackRegistry();
  CallbackRegistry(const CallbackRegistry&) = delete;
  CallbackRegistry& operator=(const CallbackRegistry&) = delete;

  // Makes `fn` a new command of `interpreter`, which Tcl calls with its
  // words; `name` identifies it in reports. Never fails.
  // REQUIRES: this registry outlives `interpreter`.
  Callback Register(Interpreter& interpreter, std::string name, std::function<void(int argc, Tcl_Obj* const* argv)> fn);

  // Has Tcl's errors in bindings reported on standard error like the
  // failures of callbacks, rather than in Tk's dialog. Throws Error if the
  // interpreter refuses the handler.
  void InstallErrorReporter(Interpreter& interpreter);

 private:
  struct Registered;
  std::vector<std::unique_ptr<Registered>> callbacks_;
};

// Writes the failure of the callback `handler`, with its chain of nested
// causes, to standard error. Never throws.
void ReportCallbackFailure(const std::string& handler, const std::exception_ptr& failure) noexcept;

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_CALLBACKS_H_
