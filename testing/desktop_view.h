// What a desktop reads off a top-level window to tie it to a menu entry and
// draw it in the dock: the two names of its WM_CLASS property and the
// pictures of its _NET_WM_ICON property, read straight from the X server.
// Test-only; each read opens and closes its own connection to the display.
#ifndef DOMAIN_NAMES_TESTING_DESKTOP_VIEW_H_
#define DOMAIN_NAMES_TESTING_DESKTOP_VIEW_H_

#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace test_support {

struct DesktopView {
  std::string instance;    // WM_CLASS's first name
  std::string class_name;  // WM_CLASS's second name
  // Width and height of each picture in _NET_WM_ICON, in order; empty when
  // the window has no icon.
  std::vector<std::pair<unsigned long, unsigned long>> icon_sizes;
  // Whether some pixel of some picture is not wholly transparent.
  bool icon_shows_something = false;
};

// Reads the view of the top-level whose inner X window is `inner` (what
// Tk's `winfo id .` gives), from the window that Tk wraps it in and writes
// those properties on. Fails with a sentence if the display cannot be
// opened, the window is not there, or _NET_WM_ICON is malformed.
util::Result<DesktopView> ReadDesktopView(const char* display_name, unsigned long inner);

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_DESKTOP_VIEW_H_
