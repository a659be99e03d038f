# The Windows SDK's own toolchain file (scripts/windows-sdk installs it as
# share/dormelo-sdk/mingw-toolchain.cmake); the project's builds use cmake/WindowsSdkToolchain.cmake.
# x86_64-w64-mingw32, GCC 12 with the posix thread model (Debian: g++-mingw-w64-x86-64-posix). Libraries
# and CMake packages come only from this SDK (the folder two levels above this file) and MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
get_filename_component(DORMELO_MINGW_SDK "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH "${DORMELO_MINGW_SDK}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers from the SDK's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${DORMELO_MINGW_SDK}/lib/pkgconfig:${DORMELO_MINGW_SDK}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
