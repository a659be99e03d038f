# cpp-httplib for the local backend and the tools' tests; include() it where it is linked. It sets
# DORMELO_HTTPLIB to the target to link: vcpkg's CMake package (with its OpenSSL, zlib and Brotli
# features), else Debian's library through pkg-config, as Debian ships no CMake package for it.
find_package(httplib CONFIG QUIET)
if(TARGET httplib::httplib)
  set(DORMELO_HTTPLIB httplib::httplib)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  set(DORMELO_HTTPLIB PkgConfig::HTTPLIB)
endif()
