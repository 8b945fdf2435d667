/*
 * Times one pass of inserts into a throwaway text widget: the widget is placed and drawn, its
 * command procedure looked up, and the values and argument words built, all before the clock
 * starts. A local guard destroys the widget on return or throw.
 */
#include "benchmarks/bare_inserts.h"

#include <algorithm>
#include <chrono>

#include "toolkit/interpreter.h"
#include "toolkit/tcl_api.h"
#include "toolkit/tcl_text.h"
#include "toolkit/tcl_value.h"

using toolkit::Error;
using toolkit::Interpreter;
using toolkit::Placement;
using toolkit::TclValue;
using toolkit::Tk;
using toolkit::Widget;

double TimeBareInserts(Tk& tk, const Placement& where, const std::vector<std::string>& lines, InsertAt at) {
  Widget text = tk.create("text", tk.root());
  // Removed however the measure ends, so that no widget is left behind.
  struct Removed {
    Tk& tk;
    // A reference, so the widget handle must outlive this guard; declared after it, the guard is
    // destroyed first.
    const Widget& text;
    ~Removed() {
      try {
        tk.call({"destroy", text.path()});
      } catch (const Error&) {
        // Gone already: nothing to remove.
      }
    }
  } removed{tk, text};
  text.place(where);
  // Handles pending layout and drawing now, so that they don't fall within the timed inserts.
  tk.update();

  // The widget's command procedure, called directly with every value made
  // beforehand: nothing but Tk's own insert is timed.
  Interpreter& interpreter = toolkit::InterpreterOf(tk);
  Tcl_Interp* interp = interpreter.get();
  Tcl_CmdInfo command;
  if (Tcl_GetCommandInfo(interp, text.path().c_str(), &command) == 0)
    throw Error("invalid command name \"" + text.path() + "\"", "");
  std::vector<TclValue> values;
  values.reserve(lines.size());
  for (const std::string& line : lines) values.emplace_back(toolkit::NewText(line));
  const std::string index = at == InsertAt::kEnd ? "end" : "1.0";
  Tcl_Obj* words[] = {interpreter.Word(text.path()), interpreter.Word("insert"), interpreter.Word(index), nullptr};
  auto insert = [&](const TclValue& value) {
    words[3] = value.get();
    if (toolkit::CallCommandProcedure(command, interp, 4, words) != TCL_OK) interpreter.ThrowResult();
  };

  const auto started = std::chrono::steady_clock::now();
  // For lines a, b: at the end, a goes in and then b; at 1.0, b goes in first and a lands before
  // it. Both leave a, b.
  if (at == InsertAt::kEnd)
    std::for_each(values.begin(), values.end(), insert);
  else
    std::for_each(values.rbegin(), values.rend(), insert);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  return took.count();
}
