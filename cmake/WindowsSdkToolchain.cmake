# The MinGW-w64 cross build against the project's Windows SDK (scripts/windows-sdk builds it; README).
# DORMELO_WINDOWS_SDK (cache variable or environment) names the SDK: its packed archive
# (dormelo-mingw-sdk.tar.zst), a folder holding that archive, the unpacked SDK folder, or the folder
# the archive was unpacked into (holding opt/dormelo-mingw). An archive is unpacked once into the
# build tree. The SDK's own toolchain file sets the compilers; Qt's host tools are Debian's.
if(DEFINED ENV{_DORMELO_WINDOWS_SDK_ROOT})
  # A try_compile of this configure: the SDK was found already.
  set(_sdk "$ENV{_DORMELO_WINDOWS_SDK_ROOT}")
else()
  if(NOT DORMELO_WINDOWS_SDK)
    set(DORMELO_WINDOWS_SDK "$ENV{DORMELO_WINDOWS_SDK}")
  endif()
  if(NOT DORMELO_WINDOWS_SDK)
    set(DORMELO_WINDOWS_SDK /opt/dormelo-mingw)
  endif()
  get_filename_component(_given "${DORMELO_WINDOWS_SDK}" ABSOLUTE)
  set(DORMELO_WINDOWS_SDK "${_given}" CACHE PATH
    "The Windows SDK: its archive, a folder holding the archive, or the unpacked SDK")
  set(_archive "")
  if(EXISTS "${_given}/share/dormelo-sdk/mingw-toolchain.cmake")
    set(_sdk "${_given}")
  elseif(EXISTS "${_given}/opt/dormelo-mingw/share/dormelo-sdk/mingw-toolchain.cmake")
    set(_sdk "${_given}/opt/dormelo-mingw")
  elseif(EXISTS "${_given}/dormelo-mingw-sdk.tar.zst")
    set(_archive "${_given}/dormelo-mingw-sdk.tar.zst")
  elseif(NOT IS_DIRECTORY "${_given}" AND EXISTS "${_given}")
    set(_archive "${_given}")
  else()
    message(FATAL_ERROR "DORMELO_WINDOWS_SDK='${_given}' is neither the Windows SDK nor its archive "
      "(scripts/windows-sdk builds it)")
  endif()
  if(_archive)
    # Unpacked again only when the archive changed.
    file(SHA256 "${_archive}" _hash)
    set(_unpacked "${CMAKE_BINARY_DIR}/windows-sdk")
    set(_sdk "${_unpacked}/opt/dormelo-mingw")
    set(_stamp "${_unpacked}/unpacked-from.sha256")
    set(_previous "")
    if(EXISTS "${_stamp}")
      file(READ "${_stamp}" _previous)
    endif()
    if(NOT _previous STREQUAL _hash)
      message(STATUS "Unpacking the Windows SDK ${_archive}")
      file(REMOVE_RECURSE "${_unpacked}")
      file(MAKE_DIRECTORY "${_unpacked}")
      file(ARCHIVE_EXTRACT INPUT "${_archive}" DESTINATION "${_unpacked}")
      if(NOT EXISTS "${_sdk}/share/dormelo-sdk/mingw-toolchain.cmake")
        message(FATAL_ERROR "${_archive} holds no opt/dormelo-mingw/share/dormelo-sdk/mingw-toolchain.cmake")
      endif()
      file(WRITE "${_stamp}" "${_hash}")
    endif()
  endif()
  set(ENV{_DORMELO_WINDOWS_SDK_ROOT} "${_sdk}")
endif()
set(DORMELO_WINDOWS_SDK_ROOT "${_sdk}" CACHE INTERNAL "The unpacked Windows SDK")
# Test programs (ctest, GoogleTest's discovery) run under Wine, with the SDK's DLLs.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_source}/scripts/wine-run;--sdk;${_sdk}")
endif()

# Qt's toolchain file names the SDK's toolchain by the folder Qt was built in; this one is the
# SDK's wherever it lies.
set(QT_CHAINLOAD_TOOLCHAIN_FILE "${_sdk}/share/dormelo-sdk/mingw-toolchain.cmake")
set(QT_HOST_PATH /usr CACHE PATH "Qt's host tools (Debian's Qt 6.4)")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake packages of Qt's host tools")
include("${_sdk}/lib/cmake/Qt6/qt.toolchain.cmake")
