// Handles of what lives in a Tk's interpreter: widgets, the inserter and
// the prepender of a text widget, and global variables holding text or a
// whole number.
//
// A handle names a thing and owns nothing: Tk owns the widget or variable,
// and the Tk object that made a handle must outlive it. Handles are copied
// freely. The one exception is a TextPrepender, which owns the trace on
// the widget's command. Each call runs one Tcl command, every value its
// own word.
#ifndef DOMAIN_NAMES_TOOLKIT_HANDLES_H_
#define DOMAIN_NAMES_TOOLKIT_HANDLES_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/values.h"

struct Tcl_Obj;

namespace toolkit {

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

class Widget;

// Inserts text at the start of one text widget, again and again, so that
// the text inserted last comes first: the way to fill a text widget with
// many lines is from its last line to its first. For an insert at the
// start Tk finds the place at once and works out little of what changed,
// where before "end" (or a mark there) it walks the text's whole tree,
// more than once, for every insert. The widget's command is looked up
// once, and a trace on it tells when it is renamed or deleted. Owns the
// trace: sets it when made and removes it when destroyed.
class TextPrepender {
 public:
  // Throws Error if there is no widget at that path.
  explicit TextPrepender(const Widget& text);
  ~TextPrepender();
  TextPrepender(const TextPrepender&) = delete;
  TextPrepender& operator=(const TextPrepender&) = delete;

  // Inserts the text made of `pieces`, one after another, at the start:
  // one insert, however many pieces. Throws Error with Tk's message if the
  // widget refuses it (it is no text widget), or "invalid command name"
  // once the widget's command is renamed or deleted.
  void prepend(std::initializer_list<std::string_view> pieces) const;

 private:
  struct Command;

  Tk* tk_;
  std::string path_;
  std::unique_ptr<Command> command_;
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
  void insert(std::string_view index, std::initializer_list<std::string_view> pieces);

  // What inserts before `index` many times over. Same REQUIRES as insert.
  TextInserter inserter(std::string_view index) const;

  // Tk's `delete`: removes the text from `first` up to `last`. Throws Error.
  void erase(std::string_view first, std::string_view last);

  // The command prefix that calls `operation` on this widget, such as the
  // text's "yview" for a scrollbar's command.
  std::vector<std::string> operation(std::string_view name) const;

 private:
  friend class TextPrepender;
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

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_HANDLES_H_
