# Building on Debian for another of its architectures: the cross compiler
# of Debian's g++-<triplet>, the libraries and .pc files of the
# architecture's multiarch -dev packages (tk-dev:arm64, …) under /usr, and
# qemu-user to run what the build made. Included by the file of each
# architecture beside it, which sets CMAKE_SYSTEM_PROCESSOR, DEBIAN_TRIPLET
# and QEMU_CPU; a missing compiler or emulator fails the configure.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${DEBIAN_TRIPLET}-g++)
# Debian 12's qemu-user-static names it qemu-CPU-static; from Debian 13 on,
# qemu-user's own is static and named qemu-CPU.
if(EXISTS /usr/bin/qemu-${QEMU_CPU}-static)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${QEMU_CPU}-static)
elseif(EXISTS /usr/bin/qemu-${QEMU_CPU})
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${QEMU_CPU})
else()
  message(FATAL_ERROR "Neither /usr/bin/qemu-${QEMU_CPU}-static nor /usr/bin/qemu-${QEMU_CPU} is there; "
                      "install Debian's qemu-user-static (Debian 12) or qemu-user.")
endif()
# pkg-config sees only the architecture's own modules, as Debian's
# <triplet>-pkg-config does.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${DEBIAN_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
