# Warnings as errors and hardening for our own targets only.
function(dormelo_target_defaults target)
  if(MSVC)
    # Sources are UTF-8 (German texts in literals); without /utf-8 MSVC reads them in the ANSI code
    # page. MSVC's /W4 has not been seen clean on this code yet, so its warnings do not stop the build.
    target_compile_options(${target} PRIVATE /utf-8 /W4 /permissive- /Zc:__cplusplus /guard:cf)
    # The Windows SDK's windows.h defines min and max as macros for C++ too (MinGW's does not).
    target_compile_definitions(${target} PRIVATE NOMINMAX)
    target_link_options(${target} PRIVATE /guard:cf)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-error=deprecated-declarations
    -fstack-protector-strong)
  # GCC 12's flow-based warnings give false alarms in optimised builds of std::string code; they
  # stay visible but do not stop the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-error=stringop-overflow
      -Wno-error=stringop-overread -Wno-error=array-bounds -Wno-error=maybe-uninitialized)
  endif()
  if(NOT DORMELO_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  endif()
  if(WIN32)
    # MinGW-w64 keeps the stack protector's and _FORTIFY_SOURCE's checks in libssp, which GCC
    # links only when the flag is given to the link as well. RELRO is ELF's; PE has no such thing.
    target_link_options(${target} PRIVATE -fstack-protector-strong)
  else()
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
  endif()
endfunction()
