# Debian's ppc64el, cross-built: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/ppc64el.cmake
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(DEBIAN_TRIPLET powerpc64le-linux-gnu)
set(QEMU_CPU ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
