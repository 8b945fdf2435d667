#include "toolkit/tk.h"

#include <tk.h>

#include <cmath>
#include <string>
#include <utility>

#include "toolkit/callbacks.h"
#include "toolkit/desktop_scale.h"
#include "toolkit/interpreter.h"
#include "toolkit/tcl_api.h"
#include "toolkit/tcl_text.h"
#include "toolkit/tcl_value.h"

namespace toolkit {

std::unique_ptr<Tk> Tk::Create(const WindowClass& window_class) {
  // Owned from the start, so a throw from any later step also destroys the interpreter and the
  // registry.
  std::unique_ptr<Tk> tk(new Tk());
  Interpreter& interpreter = *tk->interpreter_;
  Tcl_Interp* interp = interpreter.get();
  if (!window_class.instance.empty()) {
    // Tk_Init (8.6 and 9.0 alike) takes the application's name, which is
    // the instance, from the interpreter's "argv", as wish's -name option;
    // nothing from the program's own command line goes there.
    TclValue arguments(Tcl_NewListObj(0, nullptr));
    Tcl_ListObjAppendElement(nullptr, arguments.get(), Tcl_NewStringObj("-name", -1));
    Tcl_ListObjAppendElement(nullptr, arguments.get(), NewText(window_class.instance));
    // TCL_LEAVE_ERR_MSG leaves the reason in the interpreter's result, which is where ThrowResult
    // reads it.
    constexpr int kGlobal = TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG;
    if (Tcl_SetVar2Ex(interp, "argv", nullptr, arguments.get(), kGlobal) == nullptr ||
        Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(2), kGlobal) == nullptr)
      interpreter.ThrowResult();
  }
  // Tk_Init runs only once Tcl_Init has succeeded, so the result that is thrown belongs to the
  // step that failed.
  if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) interpreter.ThrowResult();
  if (!window_class.class_name.empty()) {
    // Tk_Init has no option for the class: it title-cases the name
    // ("Domain-names"). The window is not mapped yet, so Tk writes this
    // class into WM_CLASS when it first shows the window.
    std::string internal;
    // Tcl's form writes a NUL as two nonzero bytes, so c_str() below is not cut short at one.
    AppendInternalForm(&internal, window_class.class_name);
    Tk_SetClass(Tk_MainWindow(interp), internal.c_str());
  }
  // string_var and int_var name their variables inside this namespace, and Tcl cannot set a
  // variable in a namespace that does not exist.
  tk->call({"namespace", "eval", "::toolkit", ""});
  tk->callbacks_->InstallErrorReporter(interpreter);
  return tk;
}

Tk::Tk() : callbacks_(std::make_unique<CallbackRegistry>()), interpreter_(std::make_unique<Interpreter>()) {}

Tk::~Tk() = default;

std::string Tk::call(const std::vector<Value>& words) { return interpreter_->Call(words); }

Callback Tk::command(std::string name, std::function<void()> fn) {
  return callbacks_->Register(*interpreter_, std::move(name), [fn = std::move(fn)](int, Tcl_Obj* const*) { fn(); });
}

Callback Tk::event_handler(std::string name, std::function<void(const Event&)> fn) {
  return callbacks_->Register(*interpreter_, std::move(name), [fn = std::move(fn)](int objc, Tcl_Obj* const* objv) {
    Event event;
    if (objc > 1) event.widget = TextOf(objv[1]);
    fn(event);
  });
}

void Tk::geometry(std::string_view size_and_place) { call({"wm", "geometry", ".", std::string(size_and_place)}); }

void Tk::resizable(int width, int height) {
  call({"wm", "resizable", ".", static_cast<long>(width), static_cast<long>(height)});
}

void Tk::title(std::string_view text) { call({"wm", "title", ".", std::string(text)}); }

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
      Interpreter& interpreter = *interpreter_;
      Tcl_Obj* words[] = {interpreter.Word("image"),
                          interpreter.Word("create"),
                          interpreter.Word("photo"),
                          interpreter.Word("-format"),
                          interpreter.Word("png"),
                          interpreter.Word("-data"),
                          data.get()};
      images.push_back(TextOf(interpreter.Run(words, 7)));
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

double Tk::desktop_scale() { return DesktopScale(Tk_Display(Tk_MainWindow(interpreter_->get()))); }

void Tk::scale(double scale) {
  // Tk takes a point's pixels from the screen's size in millimetres, which
  // this sets, and so does Xft where the desktop sets no Xft.dpi; where it
  // does, Xft sizes points by it, and the scale is that over 96.
  call({"tk", "scaling", kDrawnDpi / 72 * scale});
  Interpreter& interpreter = *interpreter_;
  Tcl_Obj* names_words[] = {interpreter.Word("font"), interpreter.Word("names")};
  TclValue names(interpreter.Run(names_words, 2));
  Tcl_Size count = 0;
  Tcl_Obj** fonts = nullptr;
  if (Tcl_ListObjGetElements(interpreter.get(), names.get(), &count, &fonts) != TCL_OK) interpreter.ThrowResult();
  for (Tcl_Size i = 0; i < count; ++i) {
    Tcl_Obj* size_words[] = {interpreter.Word("font"), interpreter.Word("configure"), fonts[i],
                             interpreter.Word("-size")};
    TclValue size(interpreter.Run(size_words, 4));
    double points_or_pixels = 0;
    if (Tcl_GetDoubleFromObj(interpreter.get(), size.get(), &points_or_pixels) != TCL_OK) interpreter.ThrowResult();
    // A negative size counts pixels, which the scaling leaves alone. A font
    // in points is given its size again all the same: Tk keeps what it
    // measured of a font used before the scaling changed.
    Tcl_Obj* new_size = size.get();
    TclValue pixels;
    if (points_or_pixels < 0) {
      pixels = TclValue(Tcl_NewLongObj(-std::lround(-points_or_pixels * scale)));
      new_size = pixels.get();
    }
    Tcl_Obj* words[] = {interpreter.Word("font"), interpreter.Word("configure"), fonts[i], interpreter.Word("-size"),
                        new_size};
    interpreter.Run(words, 5);
  }
}

void Tk::configure_font(std::string_view name, const Options& options) {
  std::vector<Value> words = {"font", "configure", std::string(name)};
  AppendOptions(&words, options);
  call(words);
}

void Tk::mainloop() { Tk_MainLoop(); }

void Tk::update() { call({"update"}); }

Widget Tk::create(std::string_view kind, const Widget& parent, const Options& options) {
  std::string name = std::string(kind);
  if (auto colons = name.rfind(':'); colons != std::string::npos) name = name.substr(colons + 1);
  std::string path = (parent.path() == "." ? "" : parent.path()) + "." + name + std::to_string(interpreter_->NextId());
  std::vector<Value> words = {std::string(kind), path};
  AppendOptions(&words, options);
  call(words);
  return Widget(this, path);
}

StringVar Tk::string_var(std::string_view role) {
  // With number 5, the role "host-name" gives "::toolkit::var5_host_name".
  StringVar var(this, interpreter_->UniqueName("::toolkit::var", role));
  var.set("");
  return var;
}

IntVar Tk::int_var(std::string_view role) {
  // The prefix is the same as for string variables; the number alone keeps the two kinds apart
  // when they share a role.
  IntVar var(this, interpreter_->UniqueName("::toolkit::var", role));
  var.set(0);
  return var;
}

}  // namespace toolkit
