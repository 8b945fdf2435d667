// The window's icon: data/domain-names.svg, the menu entry's icon,
// drawn as PNG at several sizes when the program is built and held in the
// program itself, so that nothing is read at run time.
#ifndef DOMAIN_NAMES_SRC_APP_WINDOW_ICON_H_
#define DOMAIN_NAMES_SRC_APP_WINDOW_ICON_H_

#include <span>
#include <vector>

namespace app {

// The icon's PNG files, each whole, smallest first (16, 32, 48 and 128
// pixels square). The bytes live as long as the program. Never fails.
std::vector<std::span<const unsigned char>> WindowIconPngs();

}  // namespace app

#endif  // DOMAIN_NAMES_SRC_APP_WINDOW_ICON_H_
