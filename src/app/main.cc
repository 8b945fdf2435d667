// domain-names: proposes domain names made of a keyword and English words.
#include <iostream>

#include "src/app/heap_policy.h"
#include "src/app/window.h"
#include "src/app/word_list.h"

int main() {
  app::KeepFreedMemoryForTheNextPress();
  util::Result<std::unique_ptr<app::Window>> window = app::BuildWindow(app::kWordListAddress);
  if (!window.ok()) {
    std::cerr << window.error() << std::endl;
    return 1;
  }
  app::RunEventLoop(*window.value());
  return 0;
}
