# Cross build for AArch64 Linux (glibc) with Debian's cross compiler and the multiarch
# arm64 libraries; the test programs run under qemu-user. Used by scripts/test-aarch64.sh.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The multiarch packages (expat, gtest, gmock) live under /usr, beside the cross sysroot.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# FindEXPAT asks pkg-config first; without this it reads the host's expat.pc.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Plain qemu-aarch64, no -L: the programs then start with the multiarch arm64 loader and
# libc. The cross sysroot's loader with the multiarch libc of another revision hangs in
# pthread_create.
find_program(PIRL_QEMU_AARCH64 qemu-aarch64)
if(PIRL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PIRL_QEMU_AARCH64})
else()
  message(WARNING "qemu-aarch64 not found: the tests cannot run (install qemu-user)")
endif()
