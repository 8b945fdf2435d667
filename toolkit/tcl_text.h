// Text between the program's UTF-8 and Tcl's own form of it, with the
// guards on length that keep a text Tcl cannot count from being cut.
//
// Tcl's form is UTF-8 but for NUL, which it writes as two bytes, and for
// what Tcl's "utf-8" encoding makes of bytes that are not UTF-8. Plain
// ASCII without NUL is the same bytes in both and is never converted.
// Needs no interpreter and no display. For the toolkit's own files.
#ifndef DOMAIN_NAMES_TOOLKIT_TCL_TEXT_H_
#define DOMAIN_NAMES_TOOLKIT_TCL_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "toolkit/tcl_api.h"

namespace toolkit {

// Readies Tcl's encodings and library path, which Tcl wants once per
// process; later calls do nothing. Never fails.
void PrepareTcl();

// The most bytes of UTF-8 a text may have: Tcl's form of it may take three
// bytes for one, and Tcl counts a text's bytes in Tcl_Size.
inline constexpr size_t kMaxTextBytes = static_cast<size_t>(TCL_SIZE_MAX) / 3;

// Throws the Error that a text of `bytes` bytes is longer than Tcl takes.
[[noreturn]] void ThrowTooLong(size_t bytes);

// The length of a text of `bytes` bytes of UTF-8, as Tcl counts it. Throws
// Error when the text is longer than kMaxTextBytes. Inline: a press asks it
// for every line.
inline Tcl_Size TextLength(size_t bytes) {
  if (bytes > kMaxTextBytes) ThrowTooLong(bytes);
  return static_cast<Tcl_Size>(bytes);
}

// Whether `text` is the same bytes in UTF-8 and in Tcl's form: plain ASCII
// without NUL. Never fails.
bool IsSameInTclForm(std::string_view text);

// Appends UTF-8 text to `out` in Tcl's own form of it. Throws Error when a
// text that needs converting is longer than MaxTextBytes().
void AppendInternalForm(std::string* out, std::string_view utf8);

// A new Tcl value, with no reference taken yet, holding UTF-8 text. Throws
// Error when the text is longer than MaxTextBytes().
Tcl_Obj* NewText(std::string_view utf8);

// The UTF-8 text of a Tcl value. Never fails.
std::string TextOf(Tcl_Obj* value);

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_TCL_TEXT_H_
