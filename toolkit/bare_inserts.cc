#include "toolkit/bare_inserts.h"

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
  return tk.time_direct_inserts(text, lines);
}

}  // namespace toolkit
