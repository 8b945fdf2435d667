# Debian's riscv64, cross-built: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/riscv64.cmake
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(DEBIAN_TRIPLET riscv64-linux-gnu)
set(QEMU_CPU riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
