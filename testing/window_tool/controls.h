// The window's controls as the tools that drive it from outside see them
// (window-tool, the end-to-end test): by name, and by their centre on the
// screen, worked out from the layout the window is built with
// (src/app/layout.h) and the window's size and place on the screen, which
// follow the desktop's scale. Plain values; nothing here owns anything.
#ifndef DOMAIN_NAMES_TESTING_WINDOW_TOOL_CONTROLS_H_
#define DOMAIN_NAMES_TESTING_WINDOW_TOOL_CONTROLS_H_

#include <string_view>

#include "src/app/layout.h"

namespace controls {

// The window's layout, which the program owns.
namespace layout = app::layout;

// The controls that something outside may aim at, by name.
struct NamedControl {
  std::string_view name;
  toolkit::Placement placement;
};
inline constexpr NamedControl kControls[] = {
    {"letter_count_box", layout::kLetterCountBox}, {"in_front_button", layout::kInFrontButton},
    {"behind_button", layout::kBehindButton},      {"keyword_entry", layout::kKeywordEntry},
    {"generate_button", layout::kGenerateButton},  {"names_text", layout::kNamesText},
};

// The centre of a control placed at `where` in a window whose inside is
// `window` on the screen, in screen coordinates.
struct Point {
  int x;
  int y;
};
constexpr Point ScreenCentre(const toolkit::Placement& where, const layout::Geometry& window) {
  return {window.left + static_cast<int>(window.width * (where.relx + where.relwidth / 2)),
          window.top + static_cast<int>(window.height * (where.rely + where.relheight / 2))};
}

}  // namespace controls

#endif  // DOMAIN_NAMES_TESTING_WINDOW_TOOL_CONTROLS_H_
