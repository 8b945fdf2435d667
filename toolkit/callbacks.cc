#include "toolkit/callbacks.h"

#include <iostream>
#include <utility>

#include "toolkit/error.h"
#include "toolkit/interpreter.h"
#include "toolkit/tcl_text.h"

namespace toolkit {

void ReportCallbackFailure(const std::string& handler, const std::exception_ptr& failure) noexcept {
  try {
    std::cerr << "Exception in toolkit callback\n"
              << "  in handler " << handler << "\n";
    // The failure, then each cause nested in it.
    for (std::exception_ptr current = failure; current;) {
      std::exception_ptr cause;
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        if (const auto* tcl = dynamic_cast<const Error*>(&e); tcl && !tcl->tcl_trace().empty())
          std::cerr << "Tcl trace:\n" << tcl->tcl_trace() << "\n";
        try {
          std::rethrow_if_nested(e);
        } catch (...) {
          cause = std::current_exception();
        }
      } catch (...) {
        std::cerr << "Error: unknown exception\n";
      }
      current = cause;
    }
    std::cerr.flush();
  } catch (...) {
    // Standard error itself failed; there is nowhere left to report to.
  }
}

// A C++ callback registered as a Tcl command.
struct CallbackRegistry::Registered {
  std::string name;
  std::function<void(int, Tcl_Obj* const*)> fn;

  static int Trampoline(ClientData data, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
    auto* self = static_cast<Registered*>(data);
    try {
      self->fn(objc, objv);
    } catch (...) {
      ReportCallbackFailure(self->name, std::current_exception());
    }
    return TCL_OK;
  }
};

CallbackRegistry::CallbackRegistry() = default;

CallbackRegistry::~CallbackRegistry() = default;

Callback CallbackRegistry::Register(Interpreter& interpreter, std::string name,
                                    std::function<void(int, Tcl_Obj* const*)> fn) {
  auto registered = std::make_unique<Registered>();
  registered->name = name;
  registered->fn = std::move(fn);
  const std::string command = interpreter.UniqueName("::toolkit::callback", name);
  Tcl_CreateObjCommand(interpreter.get(), command.c_str(), &Registered::Trampoline, registered.get(), nullptr);
  callbacks_.push_back(std::move(registered));
  return Callback{command};
}

void CallbackRegistry::InstallErrorReporter(Interpreter& interpreter) {
  // Tk's own handler for errors in bindings opens a dialog; report on
  // standard error instead, like the errors of our own callbacks.
  Callback reporter = Register(interpreter, "background error", [](int objc, Tcl_Obj* const* objv) {
    throw Error(objc > 1 ? TextOf(objv[1]) : std::string(), objc > 2 ? ErrorInfo(objv[2]) : std::string());
  });
  interpreter.Call({"interp", "bgerror", "", reporter.command});
}

}  // namespace toolkit
