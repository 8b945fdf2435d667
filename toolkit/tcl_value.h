// TclValue: one reference to a Tcl value, the one way the toolkit holds
// one. The handle owns its reference: it takes it when made and gives it
// back when destroyed. For the toolkit's own files.
#ifndef DOMAIN_NAMES_TOOLKIT_TCL_VALUE_H_
#define DOMAIN_NAMES_TOOLKIT_TCL_VALUE_H_

struct Tcl_Obj;

namespace toolkit {

// One reference to a Tcl value. Movable, not copyable.
class TclValue {
 public:
  TclValue() = default;
  // Takes a reference to `value`, which may be new (no reference yet).
  explicit TclValue(Tcl_Obj* value);
  TclValue(TclValue&& other) noexcept;
  TclValue& operator=(TclValue&& other) noexcept;
  ~TclValue();
  TclValue(const TclValue&) = delete;
  TclValue& operator=(const TclValue&) = delete;

  Tcl_Obj* get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  Tcl_Obj* value_ = nullptr;
};

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_TCL_VALUE_H_
