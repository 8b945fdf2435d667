// The plain values that the toolkit's calls take and give: option values,
// placements, events, the names of callbacks and of the main window's
// class, and the longest text the toolkit hands to Tcl. Nothing here holds
// anything of Tcl's; each is copied freely.
#ifndef DOMAIN_NAMES_TOOLKIT_VALUES_H_
#define DOMAIN_NAMES_TOOLKIT_VALUES_H_

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace toolkit {

// The longest text, in bytes of UTF-8, that the toolkit hands to Tcl; a
// longer one fails with an Error saying so rather than being cut. Tcl 8.6
// counts a text's bytes in an int (Tcl 9 in a ptrdiff_t), and Tcl's own
// form of a text may take up to three bytes for one of UTF-8 (a byte that is
// not UTF-8 becomes a character), so with 8.6 this is 715,827,882.
size_t MaxTextBytes();

// One option value: a text, a whole number, a fraction, or a list of texts
// (which Tcl receives as a proper list, e.g. a font {"" 12} or a command
// prefix {.text yview}).
using Value = std::variant<std::string, long, double, std::vector<std::string>>;

// Options by name, without the leading dash, applied in order.
using Options = std::vector<std::pair<std::string, Value>>;

// Where `place` puts a widget, in fractions of its parent's inside size.
struct Placement {
  double relx = 0;
  double rely = 0;
  double relwidth = 0;
  double relheight = 0;
};

// What a bound event handler receives.
struct Event {
  std::string widget;  // path of the widget the event was bound on
};

// The name under which a C++ callback is known to Tcl; pass it as the
// "command" option of a widget or to Widget::bind.
struct Callback {
  std::string command;
};

// The names a desktop knows the main window by: the instance and the class
// of its WM_CLASS property, which dock, task list and menu entry
// (StartupWMClass) match. An empty one keeps Tk's own, "tk" and "Tk".
struct WindowClass {
  // Also the application's name (`tk appname`), which Tk keeps unique on a
  // display: a second program of that name there gets " #2" after it.
  std::string instance;
  std::string class_name;
};

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_VALUES_H_
