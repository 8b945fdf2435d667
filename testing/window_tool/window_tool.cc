// window-tool exists TITLE: tells whether a window titled TITLE is on the
//   display.
// window-tool close TITLE: asks every window titled TITLE to close, the way a
//   window manager's close button does (a WM_DELETE_WINDOW message).
// window-tool centre TITLE CONTROL: prints the screen coordinates of the
//   centre of the control named CONTROL (keyword_entry, generate_button, …)
//   of the window titled TITLE, from the layout the window is built with and
//   where the window is, at whatever scale the desktop draws it.
// window-tool geometry TITLE: prints the size and place on the screen of the
//   window titled TITLE, such as 400x800+120+120.
// Exits 0 if it found such a window, 1 if none, 2 on a usage or display error.
// Virtual displays have no window manager, and xdotool cannot match titles
// outside ASCII; this can.
// Before X11's headers, whose macros (None, Status, …) would clash.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "src/app/layout.h"
#include "testing/window_tool/controls.h"
#include "testing/window_tool/window_titles.h"

namespace {

using window_titles::FindTitled;

void AskToClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
}

// Windows come and go while we look; one that vanished is simply skipped.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Where `window` is on the screen: its size and the place of its top-left
// corner; none if it is gone.
std::optional<app::layout::Geometry> OnScreen(Display* display, Window window) {
  Window root = 0, child = 0;
  int x = 0, y = 0, left = 0, top = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
      XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child) == 0)
    return std::nullopt;
  return app::layout::Geometry{static_cast<int>(width), static_cast<int>(height), left, top};
}

// The control named `name`; none if there is no such control.
const controls::NamedControl* ControlNamed(const std::string& name) {
  for (const controls::NamedControl& control : controls::kControls)
    if (control.name == name) return &control;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc >= 2 ? argv[1] : "";
  const bool with_control = action == "centre";
  if (!((action == "exists" || action == "close" || action == "geometry") && argc == 3) &&
      !(with_control && argc == 4)) {
    std::fprintf(stderr, "usage: window-tool exists|close|geometry TITLE, or centre TITLE CONTROL\n");
    return 2;
  }
  const controls::NamedControl* control = nullptr;
  if (with_control && (control = ControlNamed(argv[3])) == nullptr) {
    std::fprintf(stderr, "window-tool: no control named %s\n", argv[3]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window-tool: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  std::vector<Window> found;
  FindTitled(display, DefaultRootWindow(display), argv[2], &found);
  if (action == "close")
    for (Window window : found) AskToClose(display, window);
  // Tk gives the title to the window that wraps the top-level's inside,
  // which is as large as that inside where there is no menu bar.
  std::optional<app::layout::Geometry> geometry;
  if ((action == "geometry" || with_control) && !found.empty()) {
    geometry = OnScreen(display, found.front());
    if (!geometry) found.clear();
  }
  XCloseDisplay(display);
  if (found.empty()) {
    if (action != "exists") std::fprintf(stderr, "window-tool: no window titled %s\n", argv[2]);
    return 1;
  }
  if (action == "geometry") std::printf("%s\n", app::layout::GeometryText(*geometry).c_str());
  if (with_control) {
    const controls::Point centre = controls::ScreenCentre(control->placement, *geometry);
    std::printf("%d %d\n", centre.x, centre.y);
  }
  return 0;
}
