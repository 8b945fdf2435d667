// A measure of what Tk itself costs to fill a text area: one insert per line
// into a bare text widget, calling the widget's command procedure directly
// with values made beforehand, so that nothing of ours is in the loop. The
// floor under any press that writes the same lines.
//
// For the benchmark only; the program never links it. It reaches Tcl only
// through the toolkit's interpreter (toolkit/interpreter.h), as the
// toolkit's own handles do.
#ifndef DOMAIN_NAMES_BENCHMARKS_BARE_INSERTS_H_
#define DOMAIN_NAMES_BENCHMARKS_BARE_INSERTS_H_

#include <string>
#include <vector>

#include "toolkit/tk.h"

// Where the bare inserts go: before "end", as most programs write, or at
// the start, the last line first, as the window writes: Tk inserts at the
// start of a text several times faster than at its end.
enum class InsertAt { kEnd, kStartLastFirst };

// Creates a text widget placed at `where` in the main window, inserts
// `lines` one by one so that they end up in their order, destroys it, and
// returns the seconds the inserts took. Throws Error if Tk refuses any of it.
double TimeBareInserts(toolkit::Tk& tk, const toolkit::Placement& where, const std::vector<std::string>& lines,
                       InsertAt at = InsertAt::kEnd);

#endif  // DOMAIN_NAMES_BENCHMARKS_BARE_INSERTS_H_
