# Debian's loong64, cross-built: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/loong64.cmake
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
set(DEBIAN_TRIPLET loongarch64-linux-gnu)
set(QEMU_CPU loongarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
