#include "toolkit/handles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/interpreter.h"
#include "toolkit/tcl_text.h"
#include "toolkit/tk.h"

namespace toolkit {

void Widget::config(const Options& options) {
  std::vector<Value> words = {path_, std::string("configure")};
  AppendOptions(&words, options);
  tk_->call(words);
}

void Widget::place(const Placement& where) {
  tk_->call({"place", path_, "-relx", where.relx, "-rely", where.rely,
             "-relwidth", where.relwidth, "-relheight", where.relheight});
}

void Widget::bind(std::string_view sequence, const Callback& handler) {
  // The script is a two-word list, so Tcl runs it as one command with the
  // widget's path as its argument.
  tk_->call({"bind", path_, std::string(sequence),
             std::vector<std::string>{handler.command, "%W"}});
}

std::string Widget::get() const { return tk_->call({path_, "get"}); }

void Widget::insert(std::string_view index,
                    std::initializer_list<std::string_view> pieces) {
  inserter(index).insert(pieces);
}

TextInserter Widget::inserter(std::string_view index) const {
  Interpreter& interpreter = InterpreterOf(*tk_);
  return TextInserter(tk_, interpreter.Word(path_), interpreter.Word("insert"),
                      interpreter.Word(std::string(index)));
}

void TextInserter::insert(std::initializer_list<std::string_view> pieces) const {
  // A press makes one of these per line, so the text's Tcl value is reused
  // whenever Tk kept no hold on it, and the pieces are copied straight into
  // it; only text that is not plain ASCII is converted and written again.
  Interpreter& interpreter = InterpreterOf(*tk_);
  TclValue& line = interpreter.line;
  if (!line || Tcl_IsShared(line.get())) line = TclValue(Tcl_NewObj());
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  // Tcl leaves the new length's bytes for the caller to fill. Emptying the
  // value first makes it plain text with nothing else cached of it, even
  // when the new length is the old one.
  Tcl_GetString(line.get());
  Tcl_SetObjLength(line.get(), 0);
  Tcl_SetObjLength(line.get(), TextLength(length));
  char* bytes = Tcl_GetString(line.get());
  char* end = bytes;
  for (std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  if (!IsSameInTclForm(std::string_view(bytes, length))) {
    // The line converted whole: a character may be cut between two pieces.
    std::string& converted = interpreter.line_bytes;
    converted.clear();
    AppendInternalForm(&converted, std::string_view(bytes, length));
    Tcl_SetObjLength(line.get(), static_cast<Tcl_Size>(converted.size()));
    std::copy(converted.begin(), converted.end(), Tcl_GetString(line.get()));
  }
  Tcl_Obj* words[] = {path_, insert_, index_, line.get()};
  interpreter.RunWidgetCommand(words, 4);
}

namespace {

// The mark a TextAppender appends at; one name for all, so that the
// interpreter holds one word for it however many presses there are.
constexpr char kAppendMark[] = "toolkit_append";

}  // namespace

TextAppender::TextAppender(const Widget& text)
    : tk_(text.tk_), path_(text.path()), inserter_(text.inserter(kAppendMark)) {
  tk_->call({path_, "mark", "set", kAppendMark, "end"});
  tk_->call({path_, "mark", "gravity", kAppendMark, "right"});
}

TextAppender::~TextAppender() {
  try {
    tk_->call({path_, "mark", "unset", kAppendMark});
  } catch (const Error&) {
    // The widget is gone, and its marks with it.
  }
}

void Widget::erase(std::string_view first, std::string_view last) {
  tk_->call({path_, "delete", std::string(first), std::string(last)});
}

std::vector<std::string> Widget::operation(std::string_view name) const {
  return {path_, std::string(name)};
}

void StringVar::set(std::string_view text) {
  tk_->call({"set", name_, std::string(text)});
}

std::string StringVar::get() const { return tk_->call({"set", name_}); }

void IntVar::set(long value) { tk_->call({"set", name_, value}); }

long IntVar::get() const {
  Interpreter& interpreter = InterpreterOf(*tk_);
  Tcl_Obj* words[] = {interpreter.Word("set"), interpreter.Word(name_)};
  TclValue value(interpreter.Run(words, 2));
  Tcl_WideInt whole = 0;
  if (Tcl_GetWideIntFromObj(nullptr, value.get(), &whole) == TCL_OK &&
      whole >= std::numeric_limits<long>::min() &&
      whole <= std::numeric_limits<long>::max())
    return static_cast<long>(whole);
  double number = 0;
  if (Tcl_GetDoubleFromObj(nullptr, value.get(), &number) == TCL_OK &&
      std::isfinite(number) &&
      std::trunc(number) >= static_cast<double>(std::numeric_limits<long>::min()) &&
      std::trunc(number) < static_cast<double>(std::numeric_limits<long>::max()))
    return static_cast<long>(std::trunc(number));
  throw Error("expected a whole number in " + name_ + " but got \"" +
                  TextOf(value.get()) + "\"",
              "");
}

}  // namespace toolkit
