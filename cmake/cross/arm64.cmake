# Debian's arm64, cross-built: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(DEBIAN_TRIPLET aarch64-linux-gnu)
set(QEMU_CPU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
