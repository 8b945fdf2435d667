#include "toolkit/tcl_api.h"

#include <string>
#include <utility>

#include "toolkit/error.h"

namespace toolkit {

int CallCommandProcedure(const Tcl_CmdInfo& command, Tcl_Interp* interp, Tcl_Size count, Tcl_Obj* const* words) {
#if TCL_MAJOR_VERSION >= 9
  // A command made with Tcl_CreateObjCommand2 counts words in Tcl_Size;
  // its objProc is only a wrapper around it. (Tk 9.0's widgets are still
  // made with Tcl_CreateObjCommand.)
  if (command.isNativeObjectProc == 2) return command.objProc2(command.objClientData2, interp, count, words);
#endif
  if (!std::in_range<int>(count))
    throw Error("A command of " + std::to_string(count) + " words is more than Tcl takes.", "");
  return command.objProc(command.objClientData, interp, static_cast<int>(count), words);
}

}  // namespace toolkit
