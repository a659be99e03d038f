# Finds libqrencode as Debian and vcpkg install it: a header and a library, no CMake package.
# vcpkg has no pkg-config, so pkg-config is only a hint where it exists. vcpkg names the debug
# library "qrencoded". Defines the imported target QRencode::QRencode.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_QRENCODE QUIET libqrencode)
endif()

find_path(QRencode_INCLUDE_DIR NAMES qrencode.h HINTS ${PC_QRENCODE_INCLUDE_DIRS})
find_library(QRencode_LIBRARY_RELEASE NAMES qrencode HINTS ${PC_QRENCODE_LIBRARY_DIRS})
find_library(QRencode_LIBRARY_DEBUG NAMES qrencoded HINTS ${PC_QRENCODE_LIBRARY_DIRS})
include(SelectLibraryConfigurations)
select_library_configurations(QRencode)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QRencode REQUIRED_VARS QRencode_LIBRARY QRencode_INCLUDE_DIR
  VERSION_VAR PC_QRENCODE_VERSION)

if(QRencode_FOUND AND NOT TARGET QRencode::QRencode)
  add_library(QRencode::QRencode UNKNOWN IMPORTED)
  set_target_properties(QRencode::QRencode PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${QRencode_INCLUDE_DIR}")
  if(QRencode_LIBRARY_RELEASE)
    set_property(TARGET QRencode::QRencode APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
    set_target_properties(QRencode::QRencode PROPERTIES IMPORTED_LOCATION_RELEASE "${QRencode_LIBRARY_RELEASE}")
  endif()
  if(QRencode_LIBRARY_DEBUG)
    set_property(TARGET QRencode::QRencode APPEND PROPERTY IMPORTED_CONFIGURATIONS DEBUG)
    set_target_properties(QRencode::QRencode PROPERTIES IMPORTED_LOCATION_DEBUG "${QRencode_LIBRARY_DEBUG}")
  endif()
  if(NOT QRencode_LIBRARY_RELEASE OR NOT QRencode_LIBRARY_DEBUG)
    set_target_properties(QRencode::QRencode PROPERTIES IMPORTED_LOCATION "${QRencode_LIBRARY}")
  endif()
endif()
mark_as_advanced(QRencode_INCLUDE_DIR QRencode_LIBRARY_RELEASE QRencode_LIBRARY_DEBUG)
