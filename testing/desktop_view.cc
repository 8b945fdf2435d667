/*
 * Reads back, over its own X connection, the class hint and icon that a window manager would see
 * for a Tk top-level. It goes from the inner window to its parent and reads both properties there.
 * A missing property leaves its fields at their defaults, while a malformed icon fails the whole
 * read.
 */
#include "testing/desktop_view.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace test_support {

using util::Result;

namespace {

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct FreeX {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};

}  // namespace

Result<DesktopView> ReadDesktopView(const char* display_name, unsigned long inner) {
  std::unique_ptr<Display, CloseDisplay> display(XOpenDisplay(display_name));
  if (!display) return Result<DesktopView>::Fail("cannot open the display");
  Display* d = display.get();

  // Tk puts each top-level in a wrapper window of its own, its parent.
  ::Window root = 0, wrapper = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, inner, &root, &wrapper, &children, &count) == 0)
    return Result<DesktopView>::Fail("the window is not on the display");
  std::unique_ptr<::Window, FreeX> children_owner(children);

  DesktopView view;
  XClassHint hint{};
  if (XGetClassHint(d, wrapper, &hint) != 0) {
    view.instance = hint.res_name != nullptr ? hint.res_name : "";
    view.class_name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
  }

  // _NET_WM_ICON: width, height, then width × height ARGB pixels, for each
  // picture in turn. Xlib gives 32-bit items as longs.
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
  if (XGetWindowProperty(d, wrapper, icon, 0, 1 << 24, False, XA_CARDINAL, &type, &format, &items, &after, &data) !=
      Success)
    return Result<DesktopView>::Fail("cannot read _NET_WM_ICON");
  std::unique_ptr<unsigned char, FreeX> data_owner(data);
  // A window without the icon property is a valid answer with no sizes, so this comes before the
  // format check.
  if (data == nullptr || items == 0) return Result<DesktopView>::Ok(view);
  if (format != 32) return Result<DesktopView>::Fail("_NET_WM_ICON is not made of 32-bit items");
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long k = 0; k < items;) {
    if (items - k < 2) return Result<DesktopView>::Fail("_NET_WM_ICON ends inside a picture's size");
    const unsigned long width = values[k], height = values[k + 1];
    k += 2;
    // Dividing avoids overflow in width * height, and the zero test guards the division. With 10
    // items left and width 4, 10 / 4 is 2, so height 3 is refused, as it needs 12.
    if (width == 0 || height == 0 || (items - k) / width < height)
      return Result<DesktopView>::Fail("_NET_WM_ICON has a picture of the wrong size");
    // Alpha is the top byte of the 32 bits: 0x80ff0000 gives 0x80, so the pixel is visible. The
    // mask drops higher bits where a long has 64.
    for (unsigned long p = 0; p < width * height; ++p)
      if ((values[k + p] >> 24 & 0xff) != 0) view.icon_shows_something = true;
    view.icon_sizes.emplace_back(width, height);
    k += width * height;
  }
  return Result<DesktopView>::Ok(view);
}

}  // namespace test_support
