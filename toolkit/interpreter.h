// The Tcl interpreter behind a Tk, as the toolkit's own files use it: runs
// one command at a time, each value its own word and no word parsed as
// script, and turns a Tcl error into an Error with Tcl's message and trace.
//
// An Interpreter owns its Tcl_Interp (deleting it destroys any window still
// open) and the shared values of the words the toolkit repeats. The Tk that
// holds it owns it; handles reach it through InterpreterOf.
#ifndef DOMAIN_NAMES_TOOLKIT_INTERPRETER_H_
#define DOMAIN_NAMES_TOOLKIT_INTERPRETER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "toolkit/tcl_api.h"
#include "toolkit/tcl_value.h"
#include "toolkit/values.h"

namespace toolkit {

class Tk;

class Interpreter {
 public:
  // A new interpreter, Tcl prepared, nothing loaded. Never fails.
  Interpreter();
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  Tcl_Interp* get() const { return interp_; }

  // Runs one command of `words` and returns its result as text. Throws
  // Error on failure, or if a text is longer than MaxTextBytes().
  std::string Call(const std::vector<Value>& words);

  // The one way a command runs: `count` words, no word parsed as script.
  // Returns the interpreter's result, valid until the next command; on
  // error throws Error with Tcl's message and trace. REQUIRES: the caller
  // holds each word (a TclValue) for the call.
  Tcl_Obj* Run(Tcl_Obj* const* words, size_t count);

  // The same for a widget's own command, called straight through the
  // procedure that `words[0]` names: no trace, no bookkeeping. For what a
  // press repeats for every line. Throws Error as Run does, or if
  // `words[0]` names no command. REQUIRES: the words are held already.
  void RunWidgetCommand(Tcl_Obj* const* words, size_t count);

  // The one shared Tcl value of a word of our own (a widget path, a
  // subcommand, an index), made once and held as long as the interpreter.
  // Tcl caches in it what the word names, so calls that repeat it skip the
  // lookup. Throws Error if it is longer than MaxTextBytes().
  Tcl_Obj* Word(const std::string& word);

  // Throws the interpreter's result as an Error, with Tcl's trace, and
  // clears it.
  [[noreturn]] void ThrowResult();

  // A name of Tcl's not used before in this interpreter: `prefix`, a
  // number, then `role` with any character Tcl would not read literally
  // made "_". Never fails.
  std::string UniqueName(std::string_view prefix, std::string_view role);

  // A number not given before, for a name unique in this interpreter.
  int NextId() { return ++next_id_; }

  // Reused for each line a TextInserter or TextPrepender writes while
  // nothing else holds it, and where a line is put together when it needs
  // converting.
  TclValue line;
  std::string line_bytes;

 private:
  std::unordered_map<std::string, TclValue> words_;
  Tcl_Interp* interp_;  // deleted first when the interpreter goes
  int next_id_ = 0;
};

// The interpreter behind `tk`. Never fails.
Interpreter& InterpreterOf(Tk& tk);

// Appends each option as two words: its name with a leading dash, its value.
void AppendOptions(std::vector<Value>* words, const Options& options);

// Tcl's trace of where an error happened, from its return options; "" if
// they hold none.
std::string ErrorInfo(Tcl_Obj* options);

}  // namespace toolkit

#endif  // DOMAIN_NAMES_TOOLKIT_INTERPRETER_H_
