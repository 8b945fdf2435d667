/*
 * Converts text between UTF-8 and the form Tcl keeps. Both directions first ask IsSameInTclForm,
 * so plain ASCII without NUL is copied as it stands and only other text goes through Tcl's
 * encoding. NewText and AppendInternalForm lead into Tcl, and TextOf leads back out.
 */
#include "toolkit/tcl_text.h"

#include <cstdint>
#include <cstring>

#include "toolkit/error.h"
#include "toolkit/values.h"

namespace toolkit {

size_t MaxTextBytes() { return kMaxTextBytes; }

void PrepareTcl() {
  static const bool done = [] {
    Tcl_FindExecutable(nullptr);
    return true;
  }();
  (void)done;
}

void ThrowTooLong(size_t bytes) {
  throw Error("A text of " + std::to_string(bytes) + " bytes is longer than Tcl takes (" +
                  std::to_string(kMaxTextBytes) + " bytes at most).",
              "");
}

namespace {

Tcl_Encoding Utf8() {
  // Looked up once and kept for the life of the process.
  static const Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
  return encoding;
}

}  // namespace

bool IsSameInTclForm(std::string_view text) {
  // Eight bytes at a time: a byte of 0 borrows in the subtraction, which
  // sets its top bit, as a byte of 0x80 or more has it set already.
  constexpr uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;
  size_t k = 0;
  for (; k + 8 <= text.size(); k += 8) {
    uint64_t eight;
    std::memcpy(&eight, text.data() + k, 8);
    // A byte from 0x01 to 0x7f less one keeps its top bit clear and borrows nothing, so a borrow
    // can start only at a zero byte and plain ASCII is not refused.
    if (((eight - kOnes) | eight) & kTops) return false;
  }
  for (; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c == 0 || c >= 0x80) return false;
  }
  return true;
}

void AppendInternalForm(std::string* out, std::string_view utf8) {
  if (IsSameInTclForm(utf8)) {
    out->append(utf8);
    return;
  }
  // Must come before Utf8(), which keeps whatever its first lookup returns.
  PrepareTcl();
  Tcl_DString converted;
  Tcl_ExternalToUtfDString(Utf8(), utf8.data(), TextLength(utf8.size()), &converted);
  out->append(Tcl_DStringValue(&converted), static_cast<size_t>(Tcl_DStringLength(&converted)));
  Tcl_DStringFree(&converted);
}

Tcl_Obj* NewText(std::string_view utf8) {
  // Checked before IsSameInTclForm reads any byte, so a text that is too long is refused unread.
  const Tcl_Size length = TextLength(utf8.size());
  if (IsSameInTclForm(utf8)) return Tcl_NewStringObj(utf8.data(), length);
  std::string internal;
  AppendInternalForm(&internal, utf8);
  // The cast fits because of the limit of a third: with an int count, 715827882 bytes grow to
  // 2147483646 at most.
  return Tcl_NewStringObj(internal.data(), static_cast<Tcl_Size>(internal.size()));
}

std::string TextOf(Tcl_Obj* value) {
  Tcl_Size length = 0;
  const char* bytes = Tcl_GetStringFromObj(value, &length);
  std::string_view internal(bytes, static_cast<size_t>(length));
  // A NUL arrives here as 0xc0 0x80, both above 0x7f, so it takes the converting path.
  if (IsSameInTclForm(internal)) return std::string(internal);
  Tcl_DString converted;
  Tcl_UtfToExternalDString(Utf8(), bytes, length, &converted);
  std::string text(Tcl_DStringValue(&converted), static_cast<size_t>(Tcl_DStringLength(&converted)));
  Tcl_DStringFree(&converted);
  return text;
}

}  // namespace toolkit
