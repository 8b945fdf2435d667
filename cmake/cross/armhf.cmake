# Debian's armhf, cross-built: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(DEBIAN_TRIPLET arm-linux-gnueabihf)
set(QEMU_CPU arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
