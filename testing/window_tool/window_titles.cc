/*
 * Reads window titles through Xlib and searches the window tree depth first, so a matching window
 * is appended before its matching descendants.
 */
#include "testing/window_tool/window_titles.h"

#include <X11/Xatom.h>

namespace window_titles {

std::string TitleOf(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so at most 4096 bytes are read. A missing property, or one of
  // another type, gives no bytes and the title stays empty.
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

void FindTitled(Display* display, Window window, const std::string& title, std::vector<Window>* found) {
  if (TitleOf(display, window) == title) found->push_back(window);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) FindTitled(display, children[i], title, found);
    // Xlib allocates the list, and the caller must free it.
    if (children) XFree(children);
  }
}

}  // namespace window_titles
