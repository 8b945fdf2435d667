# What std::atomic of 64-bit integers needs at link time: nothing where the
# compiler makes the atomic instructions itself (amd64, arm64, ...),
# libatomic where it leaves them to it (armel, whose ARMv5 has no 64-bit
# atomic instructions). Found by linking a small use of them, never by the
# architecture's name; the libraries whose code holds such atomics link
# the `atomics` target.
include(CheckCXXSourceCompiles)
set(atomics_use "
#include <atomic>
#include <cstdint>
std::atomic<std::uint64_t> count{0};
int main(int argc, char**) {
  count.fetch_add(static_cast<std::uint64_t>(argc));
  return static_cast<int>(count.load(std::memory_order_relaxed));
}")
check_cxx_source_compiles("${atomics_use}" ATOMICS_LINK_ALONE)
add_library(atomics INTERFACE)
if(NOT ATOMICS_LINK_ALONE)
  set(CMAKE_REQUIRED_LIBRARIES atomic)
  check_cxx_source_compiles("${atomics_use}" ATOMICS_LINK_WITH_LIBATOMIC)
  unset(CMAKE_REQUIRED_LIBRARIES)
  if(NOT ATOMICS_LINK_WITH_LIBATOMIC)
    message(FATAL_ERROR "64-bit std::atomic links neither alone nor with libatomic; "
                        "install the compiler's libatomic (Debian's libatomic1).")
  endif()
  target_link_libraries(atomics INTERFACE atomic)
  message(STATUS "64-bit atomics link with libatomic")
endif()
