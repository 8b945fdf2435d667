// Windows by their title (_NET_WM_NAME, in UTF-8), on a display that may
// have no window manager: what the tools that drive or time the window use
// to find it. The caller owns the display connection.
#ifndef DOMAIN_NAMES_TESTING_WINDOW_TOOL_WINDOW_TITLES_H_
#define DOMAIN_NAMES_TESTING_WINDOW_TOOL_WINDOW_TITLES_H_

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace window_titles {

// The window's own title, or "" if it has none (or is gone).
std::string TitleOf(Display* display, Window window);

// Appends every window under `window`, itself included, titled `title`.
void FindTitled(Display* display, Window window, const std::string& title, std::vector<Window>* found);

}  // namespace window_titles

#endif  // DOMAIN_NAMES_TESTING_WINDOW_TOOL_WINDOW_TITLES_H_
