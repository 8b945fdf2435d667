/*
 * Pairs each reference taken with one release; a move hands the reference over without changing
 * its count.
 */
#include "toolkit/tcl_value.h"

#include <utility>

#include "toolkit/tcl_api.h"

namespace toolkit {

TclValue::TclValue(Tcl_Obj* value) : value_(value) {
  if (value_ != nullptr) Tcl_IncrRefCount(value_);
}

TclValue::TclValue(TclValue&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}

TclValue& TclValue::operator=(TclValue&& other) noexcept {
  // Moving a value onto itself would otherwise release the reference yet keep the pointer.
  if (this != &other) {
    if (value_ != nullptr) Tcl_DecrRefCount(value_);
    value_ = std::exchange(other.value_, nullptr);
  }
  return *this;
}

TclValue::~TclValue() {
  if (value_ != nullptr) Tcl_DecrRefCount(value_);
}

}  // namespace toolkit
