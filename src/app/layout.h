// Where the window sits on the screen and where each control sits in it:
// the numbers the window is built with, in one place for the window itself
// and for whatever drives it from outside (testing/window_tool/controls.h) to aim at.
#ifndef DOMAIN_NAMES_SRC_APP_LAYOUT_H_
#define DOMAIN_NAMES_SRC_APP_LAYOUT_H_

#include <cmath>
#include <string>

#include "toolkit/tk.h"

namespace app {

namespace layout {

// The window's inside size and its place on the screen, in pixels, at
// scale 1: as drawn, for 96 dpi. At a desktop's other scale each is that
// many times as large; the placements below follow the window.
struct Geometry {
  int width;
  int height;
  int left;
  int top;
};
inline constexpr Geometry kWindow{400, 800, 120, 120};

// Each control's placement, relative to the window, in the order the
// controls are made.
inline constexpr toolkit::Placement kLetterCountBox{0.57, 0.052, 0.15, 0.025};
inline constexpr toolkit::Placement kInFrontButton{0.75, 0.02, 0.3, 0.04};
inline constexpr toolkit::Placement kBehindButton{0.75, 0.06, 0.3, 0.04};
inline constexpr toolkit::Placement kKeywordLabel{0.1, 0.01, 0.2, 0.05};
inline constexpr toolkit::Placement kLetterCountLabel{0.4, 0.02, 0.4, 0.03};
inline constexpr toolkit::Placement kKeywordEntry{0.1, 0.05, 0.3, 0.03};
inline constexpr toolkit::Placement kGenerateButton{0.1, 0.1, 0.3, 0.04};
inline constexpr toolkit::Placement kScrollbar{0.95, 0.15, 0.05, 0.85};
inline constexpr toolkit::Placement kNamesText{0, 0.15, 0.95, 0.85};

// The window's geometry at the desktop's `scale`: each number times
// `scale`, rounded to a whole pixel.
inline Geometry Scaled(const Geometry& geometry, double scale) {
  auto times = [scale](int pixels) { return static_cast<int>(std::lround(pixels * scale)); };
  return {times(geometry.width), times(geometry.height), times(geometry.left), times(geometry.top)};
}

// A geometry as Tk takes it, such as "400x800+120+120".
inline std::string GeometryText(const Geometry& geometry) {
  return std::to_string(geometry.width) + "x" + std::to_string(geometry.height) + "+" + std::to_string(geometry.left) +
         "+" + std::to_string(geometry.top);
}

}  // namespace layout

}  // namespace app

#endif  // DOMAIN_NAMES_SRC_APP_LAYOUT_H_
