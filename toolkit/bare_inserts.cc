#include "toolkit/bare_inserts.h"

#include <tcl.h>

#include <chrono>

namespace toolkit {

double TimeBareInserts(Tk& tk, const Placement& where, const std::vector<std::string>& lines) {
  Widget text = tk.create("text", tk.root());
  text.place(where);
  tk.update();

  Tcl_Interp* interp = tk.interp_.get();
  Tcl_CmdInfo command;
  if (Tcl_GetCommandInfo(interp, text.path().c_str(), &command) == 0)
    throw Error("no command for " + text.path(), "");
  std::vector<Tcl_Obj*> values;
  values.reserve(lines.size());
  for (const std::string& line : lines) {
    values.push_back(Tcl_NewStringObj(line.data(), static_cast<int>(line.size())));
    Tcl_IncrRefCount(values.back());
  }
  Tcl_Obj* words[4] = {Tcl_NewStringObj(text.path().c_str(), -1), Tcl_NewStringObj("insert", -1),
                       Tcl_NewStringObj("end", -1), nullptr};
  for (int i = 0; i < 3; ++i) Tcl_IncrRefCount(words[i]);

  const auto started = std::chrono::steady_clock::now();
  int status = TCL_OK;
  for (Tcl_Obj* value : values) {
    words[3] = value;
    status = command.objProc(command.objClientData, interp, 4, words);
    if (status != TCL_OK) break;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

  for (int i = 0; i < 3; ++i) Tcl_DecrRefCount(words[i]);
  for (Tcl_Obj* value : values) Tcl_DecrRefCount(value);
  if (status != TCL_OK) throw Error(Tcl_GetStringResult(interp), "");
  tk.call({"destroy", text.path()});
  return took.count();
}

}  // namespace toolkit
