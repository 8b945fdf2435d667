#include "toolkit/tk.h"

#include "toolkit/tcl_api.h"

#include <tk.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <string>
#include <utility>

namespace toolkit {

size_t MaxTextBytes() { return static_cast<size_t>(TCL_SIZE_MAX) / 3; }

namespace {

// The length of a text of `bytes` bytes of UTF-8, as Tcl counts it. Throws
// Error when the text is longer than the toolkit takes.
Tcl_Size TextLength(size_t bytes) {
  if (bytes > MaxTextBytes())
    throw Error("A text of " + std::to_string(bytes) + " bytes is longer than Tcl takes (" +
                    std::to_string(MaxTextBytes()) + " bytes at most).",
                "");
  return static_cast<Tcl_Size>(bytes);
}

// The number of words of a command, as Tcl counts them. Throws Error when
// there are more than Tcl takes.
Tcl_Size WordCount(size_t words) {
  if (!std::in_range<Tcl_Size>(words))
    throw Error("A command of " + std::to_string(words) + " words is more than Tcl takes.", "");
  return static_cast<Tcl_Size>(words);
}

// Prepares Tcl's encodings and library path; Tcl wants this once per process.
void InitTclOnce() {
  static const bool done = [] {
    Tcl_FindExecutable(nullptr);
    return true;
  }();
  (void)done;
}

Tcl_Encoding Utf8() {
  // Looked up once and kept for the life of the process.
  static const Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
  return encoding;
}

// Plain ASCII without NUL is the same bytes in UTF-8 and in Tcl's own form
// (which writes NUL as two bytes), so it needs no conversion.
bool IsSameInTclForm(std::string_view text) {
  // Eight bytes at a time: a byte of 0 borrows in the subtraction, which
  // sets its top bit, as a byte of 0x80 or more has it set already.
  constexpr uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;
  size_t k = 0;
  for (; k + 8 <= text.size(); k += 8) {
    uint64_t eight;
    std::memcpy(&eight, text.data() + k, 8);
    if (((eight - kOnes) | eight) & kTops) return false;
  }
  for (; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c == 0 || c >= 0x80) return false;
  }
  return true;
}

// Appends UTF-8 text to `out` in Tcl's own form of it.
void AppendInternalForm(std::string* out, std::string_view utf8) {
  if (IsSameInTclForm(utf8)) {
    out->append(utf8);
    return;
  }
  InitTclOnce();
  Tcl_DString converted;
  Tcl_ExternalToUtfDString(Utf8(), utf8.data(), TextLength(utf8.size()), &converted);
  out->append(Tcl_DStringValue(&converted), static_cast<size_t>(Tcl_DStringLength(&converted)));
  Tcl_DStringFree(&converted);
}

// A new Tcl value holding UTF-8 text.
Tcl_Obj* NewText(std::string_view utf8) {
  const Tcl_Size length = TextLength(utf8.size());
  if (IsSameInTclForm(utf8)) return Tcl_NewStringObj(utf8.data(), length);
  std::string internal;
  AppendInternalForm(&internal, utf8);
  return Tcl_NewStringObj(internal.data(), static_cast<Tcl_Size>(internal.size()));
}

// The UTF-8 text of a Tcl value.
std::string TextOf(Tcl_Obj* value) {
  Tcl_Size length = 0;
  const char* bytes = Tcl_GetStringFromObj(value, &length);
  std::string_view internal(bytes, static_cast<size_t>(length));
  if (IsSameInTclForm(internal)) return std::string(internal);
  Tcl_DString converted;
  Tcl_UtfToExternalDString(Utf8(), bytes, length, &converted);
  std::string text(Tcl_DStringValue(&converted),
                   static_cast<size_t>(Tcl_DStringLength(&converted)));
  Tcl_DStringFree(&converted);
  return text;
}

Tcl_Obj* NewValue(const Value& value) {
  struct Visitor {
    Tcl_Obj* operator()(const std::string& text) { return NewText(text); }
    Tcl_Obj* operator()(long number) { return Tcl_NewLongObj(number); }
    Tcl_Obj* operator()(double number) { return Tcl_NewDoubleObj(number); }
    Tcl_Obj* operator()(const std::vector<std::string>& list) {
      Tcl_Obj* obj = Tcl_NewListObj(0, nullptr);
      for (const std::string& item : list)
        Tcl_ListObjAppendElement(nullptr, obj, NewText(item));
      return obj;
    }
  };
  return std::visit(Visitor{}, value);
}

// Appends each option as two words: its name with a leading dash, its value.
void AppendOptions(std::vector<Value>* words, const Options& options) {
  for (const auto& [option, value] : options) {
    words->push_back("-" + option);
    words->push_back(value);
  }
}

// Tcl's trace of where an error happened, from its return options.
std::string ErrorInfo(Tcl_Obj* options) {
  TclValue key(Tcl_NewStringObj("-errorinfo", -1));
  Tcl_Obj* info = nullptr;
  if (Tcl_DictObjGet(nullptr, options, key.get(), &info) != TCL_OK || info == nullptr) return "";
  return TextOf(info);
}

// Writes the failure of a callback, with its chain of nested causes, to
// standard error. Never throws.
void ReportCallbackFailure(const std::string& handler,
                           const std::exception_ptr& failure) noexcept {
  try {
    std::cerr << "Exception in toolkit callback\n"
              << "  in handler " << handler << "\n";
    // The failure, then each cause nested in it.
    for (std::exception_ptr current = failure; current;) {
      std::exception_ptr cause;
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        if (const auto* tcl = dynamic_cast<const Error*>(&e); tcl && !tcl->tcl_trace().empty())
          std::cerr << "Tcl trace:\n" << tcl->tcl_trace() << "\n";
        try {
          std::rethrow_if_nested(e);
        } catch (...) {
          cause = std::current_exception();
        }
      } catch (...) {
        std::cerr << "Error: unknown exception\n";
      }
      current = cause;
    }
    std::cerr.flush();
  } catch (...) {
    // Standard error itself failed; there is nowhere left to report to.
  }
}

}  // namespace

// A C++ callback registered as a Tcl command.
struct Tk::Registered {
  std::string name;
  std::function<void(int, Tcl_Obj* const*)> fn;

  static int Trampoline(ClientData data, Tcl_Interp*, int objc,
                        Tcl_Obj* const objv[]) {
    auto* self = static_cast<Registered*>(data);
    try {
      self->fn(objc, objv);
    } catch (...) {
      ReportCallbackFailure(self->name, std::current_exception());
    }
    return TCL_OK;
  }
};

TclValue::TclValue(Tcl_Obj* value) : value_(value) {
  if (value_ != nullptr) Tcl_IncrRefCount(value_);
}

TclValue::TclValue(TclValue&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}

TclValue& TclValue::operator=(TclValue&& other) noexcept {
  if (this != &other) {
    if (value_ != nullptr) Tcl_DecrRefCount(value_);
    value_ = std::exchange(other.value_, nullptr);
  }
  return *this;
}

TclValue::~TclValue() {
  if (value_ != nullptr) Tcl_DecrRefCount(value_);
}

void Tk::DeleteInterp::operator()(Tcl_Interp* interp) const {
  // Also destroys any window still open.
  Tcl_DeleteInterp(interp);
}

std::unique_ptr<Tk> Tk::Create(const WindowClass& window_class) {
  InitTclOnce();
  std::unique_ptr<Tk> tk(new Tk(Tcl_CreateInterp()));
  Tcl_Interp* interp = tk->interp_.get();
  if (!window_class.instance.empty()) {
    // Tk_Init (8.6 and 9.0 alike) takes the application's name, which is
    // the instance, from the interpreter's "argv", as wish's -name option;
    // nothing from the program's own command line goes there.
    TclValue arguments(Tcl_NewListObj(0, nullptr));
    Tcl_ListObjAppendElement(nullptr, arguments.get(), Tcl_NewStringObj("-name", -1));
    Tcl_ListObjAppendElement(nullptr, arguments.get(), NewText(window_class.instance));
    constexpr int kGlobal = TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG;
    if (Tcl_SetVar2Ex(interp, "argv", nullptr, arguments.get(), kGlobal) == nullptr ||
        Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(2), kGlobal) == nullptr)
      tk->ThrowResult();
  }
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) tk->ThrowResult();
  if (!window_class.class_name.empty()) {
    // Tk_Init has no option for the class: it title-cases the name
    // ("Domain-names"). The window is not mapped yet, so Tk writes this
    // class into WM_CLASS when it first shows the window.
    std::string internal;
    AppendInternalForm(&internal, window_class.class_name);
    Tk_SetClass(Tk_MainWindow(interp), internal.c_str());
  }
  tk->call({"namespace", "eval", "::toolkit", ""});
  tk->InstallErrorReporter();
  return tk;
}

Tk::Tk(Tcl_Interp* interp) : interp_(interp) {}

Tk::~Tk() = default;

TclValue Tk::Text(std::string_view utf8) { return TclValue(NewText(utf8)); }

Tcl_Obj* Tk::Word(const std::string& word) {
  auto [it, added] = words_.try_emplace(word);
  if (added) it->second = TclValue(NewText(word));
  return it->second.get();
}

void Tk::ThrowResult() {
  std::string message = TextOf(Tcl_GetObjResult(interp_.get()));
  TclValue options(Tcl_GetReturnOptions(interp_.get(), TCL_ERROR));
  std::string trace = ErrorInfo(options.get());
  Tcl_ResetResult(interp_.get());
  throw Error(message, trace);
}

Tcl_Obj* Tk::Run(Tcl_Obj* const* words, size_t count) {
  if (Tcl_EvalObjv(interp_.get(), WordCount(count), words, TCL_EVAL_GLOBAL) != TCL_OK)
    ThrowResult();
  return Tcl_GetObjResult(interp_.get());
}

void Tk::RunWidgetCommand(Tcl_Obj* const* words, size_t count) {
  Tcl_Interp* interp = interp_.get();
  // Tcl keeps in words[0] which command it named, while that stays valid.
  Tcl_CmdInfo command;
  const Tcl_Command token = Tcl_GetCommandFromObj(interp, words[0]);
  if (token == nullptr || Tcl_GetCommandInfoFromToken(token, &command) == 0)
    throw Error("invalid command name \"" + TextOf(words[0]) + "\"", "");
  Tcl_ResetResult(interp);
  if (CallCommandProcedure(command, interp, WordCount(count), words) != TCL_OK) ThrowResult();
}

std::string Tk::call(const std::vector<Value>& words) {
  std::vector<TclValue> held;
  std::vector<Tcl_Obj*> objs;
  held.reserve(words.size());
  objs.reserve(words.size());
  for (const Value& word : words) objs.push_back(held.emplace_back(NewValue(word)).get());
  return TextOf(Run(objs.data(), objs.size()));
}

Callback Tk::Register(std::string name,
                      std::function<void(int, Tcl_Obj* const*)> fn) {
  auto registered = std::make_unique<Registered>();
  registered->name = name;
  registered->fn = std::move(fn);
  const std::string command = UniqueName("::toolkit::callback", name);
  Tcl_CreateObjCommand(interp_.get(), command.c_str(), &Registered::Trampoline,
                       registered.get(), nullptr);
  callbacks_.push_back(std::move(registered));
  return Callback{command};
}

Callback Tk::command(std::string name, std::function<void()> fn) {
  return Register(std::move(name),
                  [fn = std::move(fn)](int, Tcl_Obj* const*) { fn(); });
}

Callback Tk::event_handler(std::string name,
                           std::function<void(const Event&)> fn) {
  return Register(std::move(name),
                  [fn = std::move(fn)](int objc, Tcl_Obj* const* objv) {
                    Event event;
                    if (objc > 1) event.widget = TextOf(objv[1]);
                    fn(event);
                  });
}

void Tk::InstallErrorReporter() {
  // Tk's own handler for errors in bindings opens a dialog; report on
  // standard error instead, like the errors of our own callbacks.
  Callback reporter = Register(
      "background error", [](int objc, Tcl_Obj* const* objv) {
        throw Error(objc > 1 ? TextOf(objv[1]) : std::string(),
                    objc > 2 ? ErrorInfo(objv[2]) : std::string());
      });
  call({"interp", "bgerror", "", reporter.command});
}

void Tk::geometry(std::string_view size_and_place) {
  call({"wm", "geometry", ".", std::string(size_and_place)});
}

void Tk::resizable(int width, int height) {
  call({"wm", "resizable", ".", static_cast<long>(width), static_cast<long>(height)});
}

void Tk::title(std::string_view text) {
  call({"wm", "title", ".", std::string(text)});
}

void Tk::icon(const std::vector<std::span<const unsigned char>>& pngs) {
  // Tk copies the pictures into the window's property, so the images are
  // needed only for the call.
  std::vector<std::string> images;
  auto delete_images = [&] {
    if (images.empty()) return;
    std::vector<Value> words = {"image", "delete"};
    words.insert(words.end(), images.begin(), images.end());
    call(words);
  };
  try {
    for (std::span<const unsigned char> png : pngs) {
      TclValue data(Tcl_NewByteArrayObj(png.data(), TextLength(png.size())));
      Tcl_Obj* words[] = {Word("image"), Word("create"), Word("photo"),
                          Word("-format"), Word("png"), Word("-data"), data.get()};
      images.push_back(TextOf(Run(words, 7)));
    }
    std::vector<Value> words = {"wm", "iconphoto", ".", "-default"};
    words.insert(words.end(), images.begin(), images.end());
    call(words);
  } catch (const Error&) {
    try {
      delete_images();
    } catch (const Error&) {
      // The first failure is the one to report.
    }
    throw;
  }
  delete_images();
}

void Tk::configure_font(std::string_view name, const Options& options) {
  std::vector<Value> words = {"font", "configure", std::string(name)};
  AppendOptions(&words, options);
  call(words);
}

void Tk::mainloop() { Tk_MainLoop(); }

void Tk::update() { call({"update"}); }

Widget Tk::create(std::string_view kind, const Widget& parent,
                  const Options& options) {
  std::string name = std::string(kind);
  if (auto colons = name.rfind(':'); colons != std::string::npos)
    name = name.substr(colons + 1);
  std::string path = (parent.path() == "." ? "" : parent.path()) + "." + name +
                     std::to_string(++next_id_);
  std::vector<Value> words = {std::string(kind), path};
  AppendOptions(&words, options);
  call(words);
  return Widget(this, path);
}

std::string Tk::UniqueName(std::string_view prefix, std::string_view role) {
  // Callbacks are used as one-word scripts, so names keep to characters
  // that Tcl reads literally.
  std::string name = std::string(prefix) + std::to_string(++next_id_) + "_";
  for (char c : role) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

StringVar Tk::string_var(std::string_view role) {
  StringVar var(this, UniqueName("::toolkit::var", role));
  var.set("");
  return var;
}

IntVar Tk::int_var(std::string_view role) {
  IntVar var(this, UniqueName("::toolkit::var", role));
  var.set(0);
  return var;
}

void Widget::config(const Options& options) {
  std::vector<Value> words = {path_, std::string("configure")};
  AppendOptions(&words, options);
  tk_->call(words);
}

void Widget::place(const Placement& where) {
  tk_->call({"place", path_, "-relx", where.relx, "-rely", where.rely,
             "-relwidth", where.relwidth, "-relheight", where.relheight});
}

void Widget::bind(std::string_view sequence, const Callback& handler) {
  // The script is a two-word list, so Tcl runs it as one command with the
  // widget's path as its argument.
  tk_->call({"bind", path_, std::string(sequence),
             std::vector<std::string>{handler.command, "%W"}});
}

std::string Widget::get() const { return tk_->call({path_, "get"}); }

void Widget::insert(std::string_view index,
                    std::initializer_list<std::string_view> pieces) {
  inserter(index).insert(pieces);
}

TextInserter Widget::inserter(std::string_view index) {
  return TextInserter(tk_, tk_->Word(path_), tk_->Word("insert"), tk_->Word(std::string(index)));
}

void TextInserter::insert(std::initializer_list<std::string_view> pieces) const {
  // A press makes one of these per line, so the text's Tcl value is reused
  // whenever Tk kept no hold on it, and the pieces are copied straight into
  // it; only text that is not plain ASCII is converted and written again.
  TclValue& line = tk_->line_;
  if (!line || Tcl_IsShared(line.get())) line = TclValue(Tcl_NewObj());
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  // Tcl leaves the new length's bytes for the caller to fill. Emptying the
  // value first makes it plain text with nothing else cached of it, even
  // when the new length is the old one.
  Tcl_GetString(line.get());
  Tcl_SetObjLength(line.get(), 0);
  Tcl_SetObjLength(line.get(), TextLength(length));
  char* bytes = Tcl_GetString(line.get());
  char* end = bytes;
  for (std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
  if (!IsSameInTclForm(std::string_view(bytes, length))) {
    // The line converted whole: a character may be cut between two pieces.
    std::string& converted = tk_->line_bytes_;
    converted.clear();
    AppendInternalForm(&converted, std::string_view(bytes, length));
    Tcl_SetObjLength(line.get(), static_cast<Tcl_Size>(converted.size()));
    std::copy(converted.begin(), converted.end(), Tcl_GetString(line.get()));
  }
  Tcl_Obj* words[] = {path_, insert_, index_, line.get()};
  tk_->RunWidgetCommand(words, 4);
}

void Widget::erase(std::string_view first, std::string_view last) {
  tk_->call({path_, "delete", std::string(first), std::string(last)});
}

std::vector<std::string> Widget::operation(std::string_view name) const {
  return {path_, std::string(name)};
}

void StringVar::set(std::string_view text) {
  tk_->call({"set", name_, std::string(text)});
}

std::string StringVar::get() const { return tk_->call({"set", name_}); }

void IntVar::set(long value) { tk_->call({"set", name_, value}); }

long IntVar::get() const {
  Tcl_Obj* words[] = {tk_->Word("set"), tk_->Word(name_)};
  TclValue value(tk_->Run(words, 2));
  Tcl_WideInt whole = 0;
  if (Tcl_GetWideIntFromObj(nullptr, value.get(), &whole) == TCL_OK &&
      whole >= std::numeric_limits<long>::min() &&
      whole <= std::numeric_limits<long>::max())
    return static_cast<long>(whole);
  double number = 0;
  if (Tcl_GetDoubleFromObj(nullptr, value.get(), &number) == TCL_OK &&
      std::isfinite(number) &&
      std::trunc(number) >= static_cast<double>(std::numeric_limits<long>::min()) &&
      std::trunc(number) < static_cast<double>(std::numeric_limits<long>::max()))
    return static_cast<long>(std::trunc(number));
  throw Error("expected a whole number in " + name_ + " but got \"" +
                  TextOf(value.get()) + "\"",
              "");
}

}  // namespace toolkit
