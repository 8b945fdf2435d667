// A measure of what Tk itself costs to fill a text area: one insert per line
// into a bare text widget, calling the widget's command procedure directly
// with values made beforehand, so that nothing of ours is in the loop. The
// floor under any press that writes the same lines.
//
// For the benchmark only; the program never links it.
#ifndef TOOLKIT_BARE_INSERTS_H_
#define TOOLKIT_BARE_INSERTS_H_

#include <string>
#include <vector>

#include "toolkit/tk.h"

namespace toolkit {

// Creates a text widget placed at `where` in the main window, inserts
// `lines` at its end one by one, destroys it, and returns the seconds the
// inserts took. Throws Error if Tk refuses any of it.
double TimeBareInserts(Tk& tk, const Placement& where, const std::vector<std::string>& lines);

}  // namespace toolkit

#endif  // TOOLKIT_BARE_INSERTS_H_
