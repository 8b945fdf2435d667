#include "toolkit/desktop_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

namespace toolkit {

namespace {

struct DestroyDatabase {
  void operator()(XrmDatabase database) const { XrmDestroyDatabase(database); }
};
using Database = std::unique_ptr<std::remove_pointer_t<XrmDatabase>, DestroyDatabase>;

}  // namespace

double ScaleOfResources(const char* resources) {
  if (resources == nullptr) return 1;
  XrmInitialize();
  const Database database(XrmGetStringDatabase(resources));
  char* type = nullptr;
  XrmValue value{};
  // The names Xft looks the resolution up by.
  if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) || value.addr == nullptr)
    return 1;
  // Xft takes the number at the start of the value and ignores the rest.
  const char* text = value.addr;
  const char* end = text + strnlen(text, value.size);
  while (text < end && (*text == ' ' || *text == '\t')) ++text;
  double dpi = 0;
  const auto [stop, error] = std::from_chars(text, end, dpi);
  if (error != std::errc() || stop == text || !std::isfinite(dpi) || dpi < 1) return 1;
  return dpi / kDrawnDpi;
}

double DesktopScale(_XDisplay* display) { return ScaleOfResources(XResourceManagerString(display)); }

}  // namespace toolkit
