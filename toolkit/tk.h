// The toolkit: the one Tcl interpreter with Tk loaded, its main window ".",
// and thin handles to the widgets and variables that live in it
// (toolkit/handles.h).
//
// A Tk object owns the interpreter and every C++ callback registered with it.
// Widget, StringVar and IntVar are handles only: Tk owns what they name, and
// a handle must not outlive the Tk object that made it.
//
// Every value crosses into Tcl as its own Tcl_Obj word (never pasted into a
// script), converted from UTF-8 through Tcl's "utf-8" encoding. A Tcl error
// becomes a toolkit::Error. A C++ exception never crosses a Tcl frame: a
// callback that throws is reported on standard error and the event loop goes
// on.
//
// Single-threaded: every call must come from the thread that made the Tk.
#ifndef DOMAIN_NAMES_TOOLKIT_TK_H_
#define DOMAIN_NAMES_TOOLKIT_TK_H_

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/handles.h"
#include "toolkit/values.h"

namespace toolkit {

class CallbackRegistry;
class Interpreter;

class Tk {
 public:
  // Makes the interpreter, loads Tk and opens the main window ".", named
  // as `window_class` says. Throws Error if Tcl or Tk cannot start (e.g. no
  // display) or Tk refuses the instance name.
  static std::unique_ptr<Tk> Create(const WindowClass& window_class = {});

  ~Tk();
  Tk(const Tk&) = delete;
  Tk& operator=(const Tk&) = delete;

  // The main window ".", parent of every control.
  Widget root() { return Widget(this, "."); }

  // Sets the main window's inside size and place on the screen, such as
  // "400x800+120+120". Throws Error if Tk rejects it.
  void geometry(std::string_view size_and_place);
  // Allows (1) or forbids (0) resizing in width and in height. Throws Error.
  void resizable(int width, int height);
  // Sets the main window's title. Throws Error.
  void title(std::string_view text);
  // Gives the main window, and any later top-level, the icon that `pngs`
  // draw: one picture at several sizes, each a whole PNG file, for the
  // desktop's dock and task list. Throws Error if Tk cannot read one; the
  // icon then stays as it was.
  void icon(const std::vector<std::span<const unsigned char>>& pngs);

  // The desktop's scale: Xft.dpi / 96 where the display's resources set
  // Xft.dpi (toolkit/desktop_scale.h), else 1. Never fails.
  double desktop_scale();

  // Draws at `scale` times the size a window has at 96 dpi, whatever
  // resolution the X server reports: a point becomes 96 / 72 × `scale`
  // pixels, for every size and font given in points, and every named font
  // given in pixels (such as TkDefaultFont) grows by `scale`. Throws Error
  // if Tk refuses a change. REQUIRES: `scale` > 0; no widget made yet, as Tk
  // resizes none that exists.
  void scale(double scale);

  // Sets options of the named font `name` (such as "TkDefaultFont"), which
  // every widget drawn in it follows. Throws Error if Tk rejects one.
  void configure_font(std::string_view name, const Options& options);

  // Delivers events until the main window is destroyed.
  void mainloop();

  // Handles every pending event and idle task, then returns.
  void update();

  // Creates a widget of Tcl command `kind` (e.g. "entry", "ttk::combobox")
  // as a child of `parent`. Throws Error if Tk rejects an option.
  Widget create(std::string_view kind, const Widget& parent, const Options& options = {});

  // Creates a string variable holding the empty text; `role` names it.
  StringVar string_var(std::string_view role);
  // Creates an integer variable holding 0; `role` names it.
  IntVar int_var(std::string_view role);

  // Registers a command callback; `name` identifies it in error reports.
  Callback command(std::string name, std::function<void()> fn);
  // Registers an event callback.
  Callback event_handler(std::string name, std::function<void(const Event&)> fn);

  // Runs one Tcl command given as separate words and returns its result.
  // No word is ever parsed as script. Throws Error on failure.
  std::string call(const std::vector<Value>& words);

 private:
  // The toolkit's own files reach the interpreter through this
  // (toolkit/interpreter.h); nothing outside toolkit/ can name it.
  friend Interpreter& InterpreterOf(Tk& tk);

  Tk();

  // Declared in this order so that the interpreter, and with it every
  // command that points into the callbacks, goes first.
  std::unique_ptr<CallbackRegistry> callbacks_;
  std::unique_ptr<Interpreter> interpreter_;
};

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_TK_H_
