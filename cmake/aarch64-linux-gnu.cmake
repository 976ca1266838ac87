# Cross build for 64-bit ARM Linux with Debian's cross compiler, against the
# arm64 libraries of the same Debian (multiarch), run under qemu-user.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...
# scripts/setup --arch arm64 installs all of it; libraries that Debian does not
# ship as multiarch are unpacked below QEV_CROSS_PREFIX.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(QEV_CROSS_PREFIX /opt/qev-cross/arm64 CACHE PATH "arm64 libraries that are not multiarch")
set(CMAKE_PREFIX_PATH ${QEV_CROSS_PREFIX}/usr)
# The programs run on the multiarch loader and C library, one package's pair:
# the cross compiler's own loader below /usr/aarch64-linux-gnu is an older
# build than the multiarch libc.so.6 it would load, and that mix corrupts the
# thread-stack list on the first pthread_create (the emulated process spins).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/)

# The arm64 .pc files only; host programs (tolua++, javac, python) still come
# from the host.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
