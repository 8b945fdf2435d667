// window-tool exists TITLE: tells whether a window titled TITLE is on the
//   display.
// window-tool close TITLE: asks every window titled TITLE to close, the way a
//   window manager's close button does (a WM_DELETE_WINDOW message).
// window-tool centre CONTROL: prints the screen coordinates of the centre of
//   the window's control named CONTROL (keyword_entry, generate_button, …),
//   from the layout the window is built with.
// window-tool geometry: prints the window's size and place on the screen,
//   such as 400x800+120+120.
// Exits 0 if it found such a window, 1 if none, 2 on a usage or display error.
// Virtual displays have no window manager, and xdotool cannot match titles
// outside ASCII; this can.
// Before X11's headers, whose macros (None, Status, …) would clash.
#include "src/app/layout.h"
#include "testing/window_tool/controls.h"
#include "testing/window_tool/window_titles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

}  // namespace

// Prints the centre of the control named `name`; false if there is none.
bool PrintCentre(const std::string& name) {
  for (const controls::NamedControl& control : controls::kControls) {
    if (control.name != name) continue;
    const controls::Point centre = controls::ScreenCentre(control.placement);
    std::printf("%d %d\n", centre.x, centre.y);
    return true;
  }
  std::fprintf(stderr, "window-tool: no control named %s\n", name.c_str());
  return false;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "geometry") {
    std::printf("%s\n", app::layout::GeometryText().c_str());
    return 0;
  }
  const std::string action = argc == 3 ? argv[1] : "";
  if (action == "centre") return PrintCentre(argv[2]) ? 0 : 2;
  if (action != "exists" && action != "close") {
    std::fprintf(stderr, "usage: window-tool exists|close TITLE, centre CONTROL, or geometry\n");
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
  XCloseDisplay(display);
  if (found.empty() && action == "close")
    std::fprintf(stderr, "window-tool: no window titled %s\n", argv[2]);
  return found.empty() ? 1 : 0;
}
