// close-window TITLE: asks every top-level window titled TITLE to close, the
// way a window manager's close button does (a WM_DELETE_WINDOW message).
// Exits 0 if it found one, 1 if none, 2 if the display cannot be opened.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Reads at most 1024 four-byte units, so 4096 bytes, and gives "" when the property is absent or
// has another type than UTF8_STRING.
std::string TitleOf(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // UTF-8 items are one byte each, so count is the length in bytes; the copy must come before
    // XFree releases Xlib's buffer.
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

// Returns the matches in the whole subtree: a matching window with two matching children gives 3.
int CloseMatching(Display* display, Window window, const std::string& title) {
  int found = 0;
  if (TitleOf(display, window) == title) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 selects the data.l members, with the protocol's atom first and the timestamp
    // second.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    ++found;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  // Zero means the query failed, and the subtree below then adds nothing. Without children the
  // list is null, hence the check before XFree.
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i)
      found += CloseMatching(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close-window TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "close-window: cannot open the display\n");
    return 2;
  }
  int found = CloseMatching(display, DefaultRootWindow(display), argv[1]);
  // XSendEvent only queues its request, and closing the display sends what is still buffered.
  XCloseDisplay(display);
  if (found == 0) std::fprintf(stderr, "close-window: no window titled %s\n", argv[1]);
  return found > 0 ? 0 : 1;
}
