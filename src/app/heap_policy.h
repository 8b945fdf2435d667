// How the process asks the C library to manage its heap.
#ifndef DOMAIN_NAMES_SRC_APP_HEAP_POLICY_H_
#define DOMAIN_NAMES_SRC_APP_HEAP_POLICY_H_

#include <malloc.h>

namespace app {

// A press takes and gives back some tens of megabytes (the document's tree,
// the serialiser's copy of its text, the words). Keeping what it gave back mapped, instead of returning
// it to the system, spares the next press from faulting it in again page by
// page; the process then holds about one press's peak between presses.
inline void KeepFreedMemoryForTheNextPress() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
}

}  // namespace app

#endif  // DOMAIN_NAMES_SRC_APP_HEAP_POLICY_H_
