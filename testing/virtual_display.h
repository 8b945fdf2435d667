// An X server of a test's own: Xvfb on a display number that no other
// server has, reporting the resolution the test chooses, with the X
// resources the test gives merged into it as xrdb merges them (a desktop's
// Xft.dpi). Other displays, the test's own included, are left alone.
//
// A VirtualDisplay owns the server's process: destroying it ends the
// server and waits for it.
#ifndef DOMAIN_NAMES_TESTING_VIRTUAL_DISPLAY_H_
#define DOMAIN_NAMES_TESTING_VIRTUAL_DISPLAY_H_

#include <sys/types.h>

#include <memory>
#include <string>

#include "util/result.h"

namespace test_support {

class VirtualDisplay {
 public:
  // Starts Xvfb (-noreset) with one screen of `width` × `height` pixels
  // that reports `dpi` dots per inch, and merges `resources` (xrdb's input,
  // such as "Xft.dpi: 192\n") into its RESOURCE_MANAGER unless it is
  // empty. Fails with a sentence if Xvfb or xrdb cannot start or fails.
  static util::Result<std::unique_ptr<VirtualDisplay>> Start(int width, int height, int dpi,
                                                             const std::string& resources);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // The display's name, such as ":12", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  VirtualDisplay(pid_t server, std::string name) : server_(server), name_(std::move(name)) {}

  pid_t server_;
  std::string name_;
};

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_VIRTUAL_DISPLAY_H_
