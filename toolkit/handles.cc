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
  tk_->call({"place", path_, "-relx", where.relx, "-rely", where.rely, "-relwidth", where.relwidth, "-relheight",
             where.relheight});
}

void Widget::bind(std::string_view sequence, const Callback& handler) {
  // The script is a two-word list, so Tcl runs it as one command with the
  // widget's path as its argument.
  tk_->call({"bind", path_, std::string(sequence), std::vector<std::string>{handler.command, "%W"}});
}

std::string Widget::get() const { return tk_->call({path_, "get"}); }

void Widget::insert(std::string_view index, std::initializer_list<std::string_view> pieces) {
  inserter(index).insert(pieces);
}

TextInserter Widget::inserter(std::string_view index) const {
  Interpreter& interpreter = InterpreterOf(*tk_);
  return TextInserter(tk_, interpreter.Word(path_), interpreter.Word("insert"), interpreter.Word(std::string(index)));
}

namespace {

// Makes `line` hold the text of `pieces` in Tcl's form and returns it. A
// press makes one of these per line, so the value is reused whenever Tk
// kept no hold on it, and the pieces are copied straight into it; only
// text that is not plain ASCII is converted and written again, through
// `converted`. Throws Error if the text is longer than Tcl takes.
Tcl_Obj* FillLine(TclValue& line, std::string& converted, std::initializer_list<std::string_view> pieces) {
  if (!line || Tcl_IsShared(line.get())) line = TclValue(Tcl_NewObj());
  Tcl_Obj* value = line.get();
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  // Tcl leaves the new length's bytes for the caller to fill, and forgets
  // whatever else it cached of the old text, but only when the length
  // changes: a line as long as the one before is emptied first.
  const Tcl_Size new_length = TextLength(length);
  if (value->bytes != nullptr && value->length == new_length) Tcl_SetObjLength(value, 0);
  Tcl_SetObjLength(value, new_length);
  char* bytes = Tcl_GetString(value);
  char* end = bytes;
  for (std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  if (!IsSameInTclForm(std::string_view(bytes, length))) {
    // The line converted whole: a character may be cut between two pieces.
    converted.clear();
    AppendInternalForm(&converted, std::string_view(bytes, length));
    Tcl_SetObjLength(value, static_cast<Tcl_Size>(converted.size()));
    std::copy(converted.begin(), converted.end(), Tcl_GetString(value));
  }
  return value;
}

}  // namespace

void TextInserter::insert(std::initializer_list<std::string_view> pieces) const {
  Interpreter& interpreter = InterpreterOf(*tk_);
  Tcl_Obj* words[] = {path_, insert_, index_, FillLine(interpreter.line, interpreter.line_bytes, pieces)};
  interpreter.RunWidgetCommand(words, 4);
}

// What a TextPrepender calls for each line: the widget command's
// procedure, and the words of its insert.
struct TextPrepender::Command {
  Tcl_Interp* interp;
  Tcl_Command token;
  Tcl_CmdInfo procedure;
  Tcl_Obj* words[4];  // the path, "insert" and "1.0", held by the interpreter; the line
  // Set by the trace. Renamed or deleted, the procedure may no longer be
  // called; deleted, the trace is gone with the command.
  bool changed = false;
  bool deleted = false;

  // Tcl's trace on the command: a C frame, which only notes what happened.
  static void Traced(void* data, Tcl_Interp*, const char*, const char*, int flags) {
    auto* command = static_cast<Command*>(data);
    command->changed = true;
    if ((flags & TCL_TRACE_DELETE) != 0) command->deleted = true;
  }
};

TextPrepender::TextPrepender(const Widget& text)
    : tk_(text.tk_), path_(text.path()), command_(std::make_unique<Command>()) {
  Interpreter& interpreter = InterpreterOf(*tk_);
  Command& command = *command_;
  command.interp = interpreter.get();
  command.words[0] = interpreter.Word(path_);
  command.words[1] = interpreter.Word("insert");
  command.words[2] = interpreter.Word("1.0");
  command.token = Tcl_GetCommandFromObj(command.interp, command.words[0]);
  if (command.token == nullptr || Tcl_GetCommandInfoFromToken(command.token, &command.procedure) == 0 ||
      Tcl_TraceCommand(command.interp, path_.c_str(), TCL_TRACE_RENAME | TCL_TRACE_DELETE, Command::Traced, &command) !=
          TCL_OK) {
    Tcl_ResetResult(command.interp);
    throw Error("invalid command name \"" + path_ + "\"", "");
  }
}

TextPrepender::~TextPrepender() {
  Command& command = *command_;
  if (command.deleted) return;
  // The trace follows the command to any new name.
  TclValue name(Tcl_NewObj());
  Tcl_GetCommandFullName(command.interp, command.token, name.get());
  Tcl_UntraceCommand(command.interp, Tcl_GetString(name.get()), TCL_TRACE_RENAME | TCL_TRACE_DELETE, Command::Traced,
                     &command);
}

void TextPrepender::prepend(std::initializer_list<std::string_view> pieces) const {
  Command& command = *command_;
  if (command.changed) throw Error("invalid command name \"" + path_ + "\"", "");
  Interpreter& interpreter = InterpreterOf(*tk_);
  command.words[3] = FillLine(interpreter.line, interpreter.line_bytes, pieces);
  Tcl_ResetResult(command.interp);
  if (CallCommandProcedure(command.procedure, command.interp, 4, command.words) != TCL_OK) interpreter.ThrowResult();
}

void Widget::erase(std::string_view first, std::string_view last) {
  tk_->call({path_, "delete", std::string(first), std::string(last)});
}

std::vector<std::string> Widget::operation(std::string_view name) const { return {path_, std::string(name)}; }

void StringVar::set(std::string_view text) { tk_->call({"set", name_, std::string(text)}); }

std::string StringVar::get() const { return tk_->call({"set", name_}); }

void IntVar::set(long value) { tk_->call({"set", name_, value}); }

long IntVar::get() const {
  Interpreter& interpreter = InterpreterOf(*tk_);
  Tcl_Obj* words[] = {interpreter.Word("set"), interpreter.Word(name_)};
  TclValue value(interpreter.Run(words, 2));
  Tcl_WideInt whole = 0;
  if (Tcl_GetWideIntFromObj(nullptr, value.get(), &whole) == TCL_OK && whole >= std::numeric_limits<long>::min() &&
      whole <= std::numeric_limits<long>::max())
    return static_cast<long>(whole);
  double number = 0;
  if (Tcl_GetDoubleFromObj(nullptr, value.get(), &number) == TCL_OK && std::isfinite(number) &&
      std::trunc(number) >= static_cast<double>(std::numeric_limits<long>::min()) &&
      std::trunc(number) < static_cast<double>(std::numeric_limits<long>::max()))
    return static_cast<long>(std::trunc(number));
  throw Error("expected a whole number in " + name_ + " but got \"" + TextOf(value.get()) + "\"", "");
}

}  // namespace toolkit
