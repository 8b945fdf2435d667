#include "toolkit/desktop_scale.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

// What the desktop's resources make the scale, as Xft reads Xft.dpi: the
// number at the start of the value, the last setting, a pattern that
// matches it; and 1 for what sets no resolution Xft could use.
TEST(DesktopScaleTest, IsXftDpiOver96) {
  struct Case {
    const char* resources;
    double scale;
  };
  const Case cases[] = {
      {nullptr, 1},
      {"", 1},
      {"Xft.dpi: 192\n", 2},
      {"Xft.dpi:\t144\n", 1.5},
      {"Xft.dpi: 72", 0.75},
      {"Xft.dpi: 120.5 dpi\n", 120.5 / 96},
      {"Xft.antialias: 1\nXft.hintstyle: hintslight\n", 1},
      {"Xft.dpi: 192\nXft.dpi: 144\n", 1.5},
      {"*dpi: 192\n", 2},
      {"Xft.Dpi: 192\n", 2},
      {"! Xft.dpi: 192\n", 1},
      {"Xcursor.dpi: 192\n", 1},
      {"Xft.dpi:\n", 1},
      {"Xft.dpi: many\n", 1},
      {"Xft.dpi: 0\n", 1},
      {"Xft.dpi: -192\n", 1},
      {"Xft.dpi: nan\n", 1},
      {"Xft.dpi: 1e999\n", 1},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ScaleOfResources(c.resources), c.scale) << (c.resources ? c.resources : "(none)");
}

}  // namespace
}  // namespace toolkit
