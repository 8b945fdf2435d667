# Debian's s390x, cross-built: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/s390x.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(DEBIAN_TRIPLET s390x-linux-gnu)
set(QEMU_CPU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
