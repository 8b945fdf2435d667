// domain-names: proposes domain names made of a keyword and English words.
#include <iostream>

#include "src/create1.h"
#include "src/heap_policy.h"

int main() {
  KeepFreedMemoryForTheNextPress();
  Result<std::unique_ptr<Window>> window = create1();
  if (!window.ok()) {
    std::cerr << window.error() << std::endl;
    return 1;
  }
  mainloop(*window.value());
  return 0;
}
