# Building on Debian for another of its architectures: the cross compiler
# of Debian's g++-<triplet>, the libraries and .pc files of the
# architecture's multiarch -dev packages (tk-dev:arm64, …) under /usr, and
# qemu-user to run what the build made. Included by the file of each
# architecture beside it, which sets CMAKE_SYSTEM_PROCESSOR, DEBIAN_TRIPLET
# and QEMU_CPU; a missing compiler or emulator fails the configure.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${DEBIAN_TRIPLET}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${QEMU_CPU}-static)
if(NOT EXISTS "${CMAKE_CROSSCOMPILING_EMULATOR}")
  message(FATAL_ERROR "${CMAKE_CROSSCOMPILING_EMULATOR} is missing; install Debian's qemu-user-static.")
endif()
# pkg-config sees only the architecture's own modules, as Debian's
# <triplet>-pkg-config does.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${DEBIAN_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
