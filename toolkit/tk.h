// The toolkit: the one Tcl interpreter with Tk loaded, its main window ".",
// and thin handles to the widgets and variables that live in it.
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
#ifndef TOOLKIT_TK_H_
#define TOOLKIT_TK_H_

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct Tcl_Interp;
struct Tcl_Obj;

namespace toolkit {

// One reference to a Tcl value, taken when the handle is made and given back
// when it is destroyed: the one way the toolkit holds a Tcl value. Movable,
// not copyable.
class TclValue {
 public:
  TclValue() = default;
  // Takes a reference to `value`, which may be new (no reference yet).
  explicit TclValue(Tcl_Obj* value);
  TclValue(TclValue&& other) noexcept;
  TclValue& operator=(TclValue&& other) noexcept;
  ~TclValue();
  TclValue(const TclValue&) = delete;
  TclValue& operator=(const TclValue&) = delete;

  Tcl_Obj* get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  Tcl_Obj* value_ = nullptr;
};

// A Tcl command that failed, with Tcl's own trace of where it failed.
class Error : public std::runtime_error {
 public:
  Error(const std::string& message, std::string tcl_trace)
      : std::runtime_error(message), tcl_trace_(std::move(tcl_trace)) {}

  // Tcl's errorInfo for the failure; may be empty.
  const std::string& tcl_trace() const { return tcl_trace_; }

 private:
  std::string tcl_trace_;
};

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

class Tk;

// Inserts text before one index of one text widget (or entry), again and
// again: all but the text is looked up once. A handle, like Widget.
class TextInserter {
 public:
  // Inserts the text made of `pieces`, one after another: one insert,
  // however many pieces. Throws Error with Tk's message if the widget
  // refuses it or no longer exists.
  void insert(std::initializer_list<std::string_view> pieces) const;

 private:
  friend class Widget;
  TextInserter(Tk* tk, Tcl_Obj* path, Tcl_Obj* insert, Tcl_Obj* index)
      : tk_(tk), path_(path), insert_(insert), index_(index) {}

  Tk* tk_;
  // The command's words but the text, held by the Tk.
  Tcl_Obj* path_;
  Tcl_Obj* insert_;
  Tcl_Obj* index_;
};

// A widget in the interpreter; "." is the main window.
class Widget {
 public:
  Widget() = default;
  Widget(Tk* tk, std::string path) : tk_(tk), path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // Sets options after creation. Throws Error if Tk rejects one.
  void config(const Options& options);

  // Places the widget with relative coordinates. Throws Error on failure.
  void place(const Placement& where);

  // Runs `handler` for `sequence` (e.g. "<<ComboboxSelected>>"). Throws Error.
  void bind(std::string_view sequence, const Callback& handler);

  // The current text of an entry or combobox. Throws Error.
  std::string get() const;

  // Inserts the text made of `pieces`, one after another, before `index`
  // of a text widget or an entry: one insert, however many pieces. Throws
  // Error with Tk's message if the widget refuses it.
  // REQUIRES: `index` is one of a few fixed words such as "end"; the toolkit
  // keeps each one it is given.
  void insert(std::string_view index,
              std::initializer_list<std::string_view> pieces);

  // What inserts before `index` many times over. Same REQUIRES as insert.
  TextInserter inserter(std::string_view index);

  // Tk's `delete`: removes the text from `first` up to `last`. Throws Error.
  void erase(std::string_view first, std::string_view last);

  // The command prefix that calls `operation` on this widget, such as the
  // text's "yview" for a scrollbar's command.
  std::vector<std::string> operation(std::string_view name) const;

 private:
  Tk* tk_ = nullptr;
  std::string path_;
};

// A global Tcl variable holding text.
class StringVar {
 public:
  StringVar() = default;
  StringVar(Tk* tk, std::string name) : tk_(tk), name_(std::move(name)) {}
  // The variable's global name, for a widget's -textvariable.
  const std::string& name() const { return name_; }
  // Throws Error if Tcl refuses the write (e.g. a trace fails).
  void set(std::string_view text);
  // Throws Error if the variable no longer exists.
  std::string get() const;

 private:
  Tk* tk_ = nullptr;
  std::string name_;
};

// A global Tcl variable holding a whole number.
class IntVar {
 public:
  IntVar() = default;
  IntVar(Tk* tk, std::string name) : tk_(tk), name_(std::move(name)) {}
  // The variable's global name, for a widget's -variable.
  const std::string& name() const { return name_; }
  // Throws Error if Tcl refuses the write.
  void set(long value);
  // The value as a whole number; a fraction such as "2.7" is cut to 2.
  // Throws Error if the content is no number.
  long get() const;

 private:
  Tk* tk_ = nullptr;
  std::string name_;
};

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

  // Sets options of the named font `name` (such as "TkDefaultFont"), which
  // every widget drawn in it follows. Throws Error if Tk rejects one.
  void configure_font(std::string_view name, const Options& options);

  // Delivers events until the main window is destroyed.
  void mainloop();

  // Handles every pending event and idle task, then returns.
  void update();

  // Creates a widget of Tcl command `kind` (e.g. "entry", "ttk::combobox")
  // as a child of `parent`. Throws Error if Tk rejects an option.
  Widget create(std::string_view kind, const Widget& parent,
                const Options& options = {});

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
  struct Registered;
  friend class Widget;
  friend class TextInserter;
  friend class StringVar;
  friend class IntVar;
  // The benchmark's measure of Tk alone, which calls Tk beside this class
  // (toolkit/bare_inserts.h).
  friend double TimeBareInserts(Tk& tk, const Placement& where, const std::vector<std::string>& lines);

  // Deletes the interpreter.
  struct DeleteInterp {
    void operator()(Tcl_Interp* interp) const;
  };

  explicit Tk(Tcl_Interp* interp);

  // The one way a command runs: `count` words, no word parsed as script.
  // Returns the interpreter's result, valid until the next command; on
  // error throws Error with Tcl's message and trace. REQUIRES: the caller
  // holds each word (a TclValue) for the call.
  Tcl_Obj* Run(Tcl_Obj* const* words, size_t count);
  // The same for a widget's own command, called straight through the
  // procedure that `words[0]` names: no trace, no bookkeeping. For what a
  // press repeats for every line. The words must be held already.
  void RunWidgetCommand(Tcl_Obj* const* words, size_t count);
  // A new Tcl value holding UTF-8 text. Throws Error if it is longer than
  // MaxTextBytes().
  static TclValue Text(std::string_view utf8);
  // The one shared Tcl value of a word of our own (a widget path, a
  // subcommand, an index), made once. Tcl caches in it what the word names,
  // so calls that repeat it skip the lookup.
  Tcl_Obj* Word(const std::string& word);
  // A name of Tcl's not used before: `prefix`, a number, then `role`.
  std::string UniqueName(std::string_view prefix, std::string_view role);
  Callback Register(std::string name,
                    std::function<void(int argc, Tcl_Obj* const* argv)> fn);
  void InstallErrorReporter();
  [[noreturn]] void ThrowResult();

  // Declared in this order so that the interpreter, and with it every
  // command that points into callbacks_, goes first.
  std::vector<std::unique_ptr<Registered>> callbacks_;
  std::unordered_map<std::string, TclValue> words_;
  TclValue line_;  // reused for each insert's text while nothing else holds it
  std::string line_bytes_;  // where that text is put together
  std::unique_ptr<Tcl_Interp, DeleteInterp> interp_;
  int next_id_ = 0;
};

}  // namespace toolkit

#endif  // TOOLKIT_TK_H_
