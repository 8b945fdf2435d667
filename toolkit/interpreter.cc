#include "toolkit/interpreter.h"

#include <cctype>
#include <utility>

#include "toolkit/error.h"
#include "toolkit/tcl_text.h"
#include "toolkit/tk.h"

namespace toolkit {

namespace {

// The number of words of a command, as Tcl counts them. Throws Error when
// there are more than Tcl takes.
Tcl_Size WordCount(size_t words) {
  if (!std::in_range<Tcl_Size>(words))
    throw Error("A command of " + std::to_string(words) + " words is more than Tcl takes.", "");
  return static_cast<Tcl_Size>(words);
}

// A new Tcl value, with no reference taken yet, holding `value`.
Tcl_Obj* NewValue(const Value& value) {
  struct Visitor {
    Tcl_Obj* operator()(const std::string& text) { return NewText(text); }
    Tcl_Obj* operator()(long number) { return Tcl_NewLongObj(number); }
    Tcl_Obj* operator()(double number) { return Tcl_NewDoubleObj(number); }
    Tcl_Obj* operator()(const std::vector<std::string>& list) {
      Tcl_Obj* obj = Tcl_NewListObj(0, nullptr);
      for (const std::string& item : list) Tcl_ListObjAppendElement(nullptr, obj, NewText(item));
      return obj;
    }
  };
  return std::visit(Visitor{}, value);
}

Tcl_Interp* NewInterp() {
  PrepareTcl();
  return Tcl_CreateInterp();
}

}  // namespace

Interpreter::Interpreter() : interp_(NewInterp()) {}

Interpreter::~Interpreter() {
  // Also destroys any window still open.
  Tcl_DeleteInterp(interp_);
}

Interpreter& InterpreterOf(Tk& tk) { return *tk.interpreter_; }

void AppendOptions(std::vector<Value>* words, const Options& options) {
  for (const auto& [option, value] : options) {
    words->push_back("-" + option);
    words->push_back(value);
  }
}

std::string ErrorInfo(Tcl_Obj* options) {
  TclValue key(Tcl_NewStringObj("-errorinfo", -1));
  Tcl_Obj* info = nullptr;
  if (Tcl_DictObjGet(nullptr, options, key.get(), &info) != TCL_OK || info == nullptr) return "";
  return TextOf(info);
}

Tcl_Obj* Interpreter::Word(const std::string& word) {
  auto [it, added] = words_.try_emplace(word);
  if (added) it->second = TclValue(NewText(word));
  return it->second.get();
}

void Interpreter::ThrowResult() {
  std::string message = TextOf(Tcl_GetObjResult(interp_));
  TclValue options(Tcl_GetReturnOptions(interp_, TCL_ERROR));
  std::string trace = ErrorInfo(options.get());
  Tcl_ResetResult(interp_);
  throw Error(message, trace);
}

Tcl_Obj* Interpreter::Run(Tcl_Obj* const* words, size_t count) {
  if (Tcl_EvalObjv(interp_, WordCount(count), words, TCL_EVAL_GLOBAL) != TCL_OK) ThrowResult();
  return Tcl_GetObjResult(interp_);
}

void Interpreter::RunWidgetCommand(Tcl_Obj* const* words, size_t count) {
  // Tcl keeps in words[0] which command it named, while that stays valid.
  Tcl_CmdInfo command;
  const Tcl_Command token = Tcl_GetCommandFromObj(interp_, words[0]);
  if (token == nullptr || Tcl_GetCommandInfoFromToken(token, &command) == 0)
    throw Error("invalid command name \"" + TextOf(words[0]) + "\"", "");
  Tcl_ResetResult(interp_);
  if (CallCommandProcedure(command, interp_, WordCount(count), words) != TCL_OK) ThrowResult();
}

std::string Interpreter::Call(const std::vector<Value>& words) {
  std::vector<TclValue> held;
  std::vector<Tcl_Obj*> objs;
  held.reserve(words.size());
  objs.reserve(words.size());
  for (const Value& word : words) objs.push_back(held.emplace_back(NewValue(word)).get());
  return TextOf(Run(objs.data(), objs.size()));
}

std::string Interpreter::UniqueName(std::string_view prefix, std::string_view role) {
  // Callbacks are used as one-word scripts, so names keep to characters
  // that Tcl reads literally.
  std::string name = std::string(prefix) + std::to_string(NextId()) + "_";
  for (char c : role) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

}  // namespace toolkit
