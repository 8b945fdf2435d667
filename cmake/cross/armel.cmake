# Debian's armel, cross-built: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/armel.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(DEBIAN_TRIPLET arm-linux-gnueabi)
set(QEMU_CPU arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
