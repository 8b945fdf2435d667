#include "toolkit/bare_inserts.h"

#include <chrono>

#include "toolkit/tcl_api.h"

namespace toolkit {

double TimeBareInserts(Tk& tk, const Placement& where, const std::vector<std::string>& lines) {
  Widget text = tk.create("text", tk.root());
  // Removed however the measure ends, so that no widget is left behind.
  struct Removed {
    Tk& tk;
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
  tk.update();

  // The widget's command procedure, called directly with every value made
  // beforehand: nothing but Tk's own insert is timed.
  Tcl_Interp* interp = tk.interp_.get();
  Tcl_CmdInfo command;
  if (Tcl_GetCommandInfo(interp, text.path().c_str(), &command) == 0)
    throw Error("invalid command name \"" + text.path() + "\"", "");
  std::vector<TclValue> values;
  values.reserve(lines.size());
  for (const std::string& line : lines) values.push_back(Tk::Text(line));
  Tcl_Obj* words[] = {tk.Word(text.path()), tk.Word("insert"), tk.Word("end"), nullptr};

  const auto started = std::chrono::steady_clock::now();
  for (const TclValue& value : values) {
    words[3] = value.get();
    if (CallCommandProcedure(command, interp, 4, words) != TCL_OK) tk.ThrowResult();
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  return took.count();
}

}  // namespace toolkit
