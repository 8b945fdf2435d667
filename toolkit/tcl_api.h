// Tcl's C interface as the toolkit uses it, alike on Tcl 8.6 and Tcl 9: the
// type Tcl counts lengths in, Tcl_Size (Tcl 9 defines it as ptrdiff_t, 8.6
// counts in int and has no name for it), and calling a command's procedure
// straight, which Tcl 9 does with Tcl_Size counts. Only toolkit sources
// include this, and through it Tcl; no other place knows which Tcl it is.
#ifndef DOMAIN_NAMES_TOOLKIT_TCL_API_H_
#define DOMAIN_NAMES_TOOLKIT_TCL_API_H_

#include <tcl.h>

#include <climits>

#ifndef TCL_SIZE_MAX
// Tcl 8.6: the lengths Tcl 9 calls Tcl_Size are int.
typedef int Tcl_Size;
#define TCL_SIZE_MAX INT_MAX
#endif

namespace toolkit {

// Calls the procedure behind `command` straight, with `count` words, as Tcl
// itself would, and returns its code (TCL_OK, TCL_ERROR, …). Throws
// toolkit::Error if there are more words than that procedure takes.
int CallCommandProcedure(const Tcl_CmdInfo& command, Tcl_Interp* interp, Tcl_Size count, Tcl_Obj* const* words);

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_TCL_API_H_
