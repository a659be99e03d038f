# Settings of the build. The tool takes no options and reads no configuration file: every
# deployment-specific value is fixed here and checked for its form at configure time.

set(DORMELO_HULL_KEY_TEXT "dev-hull-key-0123456789-abcdefgh" CACHE STRING
  "AES-256 key of every container hull: 32 printable ASCII characters, shared with the exporting app")
set(DORMELO_PASSWORD_SUFFIX_TEXT "dev-suffix-abcdefghi§" CACHE STRING
  "Appended to a container password: 20 printable ASCII characters and one Latin-1 character above 0x7F")
set(DORMELO_BACKEND_BASE_URL "http://127.0.0.1:8090" CACHE STRING
  "Root address of the backend server (https://, or http:// to a loopback address)")
set(DORMELO_CRASH_REPORT_ENDPOINT "" CACHE STRING
  "Crash-report DSN (https://KEY@HOST/PROJECT); empty turns reporting off")
set(DORMELO_UPDATE_FEED_URL "" CACHE STRING "Address of the appcast update feed; empty turns the check off")
set(DORMELO_TERMS_URL "https://halvren.example/dormelo/terms/terms_and_conditions/" CACHE STRING
  "Terms-of-use page")
set(DORMELO_DATA_PROCESSING_AGREEMENT_URL "https://halvren.example/dormelo/terms/data_processing_agreement/"
  CACHE STRING "Data-processing-agreement page")
set(DORMELO_PLAY_STORE_URL "https://play.google.com/store/apps/details?id=de.halvren.dormelo" CACHE STRING
  "The Dormelo app's page on Google Play")
set(DORMELO_APP_STORE_URL "https://apps.apple.com/de/app/dormelo/id0000000000" CACHE STRING
  "The Dormelo app's page on the App Store")

function(_dormelo_fail name message)
  message(FATAL_ERROR "Build setting ${name}: ${message}")
endfunction()

# 32 characters, each printable ASCII (0x20..0x7E).
string(LENGTH "${DORMELO_HULL_KEY_TEXT}" _len)
if(NOT _len EQUAL 32 OR NOT DORMELO_HULL_KEY_TEXT MATCHES "^[ -~]+$")
  _dormelo_fail(DORMELO_HULL_KEY_TEXT "must be exactly 32 printable ASCII characters (has ${_len} bytes)")
endif()

# 20 printable ASCII characters and one Latin-1 character above 0x7F: 21 characters, 22 bytes in UTF-8.
# CMake counts bytes; a two-byte UTF-8 sequence for U+0080..U+00FF starts with 0xC2 or 0xC3.
string(LENGTH "${DORMELO_PASSWORD_SUFFIX_TEXT}" _len)
string(REGEX REPLACE "[ -~]" "" _non_ascii "${DORMELO_PASSWORD_SUFFIX_TEXT}")
string(HEX "${_non_ascii}" _non_ascii_hex)
if(NOT _len EQUAL 22 OR NOT _non_ascii_hex MATCHES "^c[23][89ab][0-9a-f]$")
  _dormelo_fail(DORMELO_PASSWORD_SUFFIX_TEXT
    "must be 21 characters (20 printable ASCII and one Latin-1 character above 0x7F), 22 bytes in UTF-8")
endif()

function(_dormelo_check_url name value)
  if(NOT value MATCHES "^https://[^/?#@ ]+(/[^ ]*)?$")
    if(value MATCHES "^http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?(/[^ ]*)?$")
      return()
    endif()
    _dormelo_fail(${name} "'${value}' must be an https:// address, or http:// to a loopback address")
  endif()
endfunction()

_dormelo_check_url(DORMELO_BACKEND_BASE_URL "${DORMELO_BACKEND_BASE_URL}")
if(DORMELO_BACKEND_BASE_URL MATCHES "^https?://[^/]+/.+")
  _dormelo_fail(DORMELO_BACKEND_BASE_URL "must be a root address without a path")
endif()
if(NOT DORMELO_UPDATE_FEED_URL STREQUAL "")
  _dormelo_check_url(DORMELO_UPDATE_FEED_URL "${DORMELO_UPDATE_FEED_URL}")
endif()
if(NOT DORMELO_CRASH_REPORT_ENDPOINT STREQUAL "")
  if(NOT DORMELO_CRASH_REPORT_ENDPOINT MATCHES "^https?://[A-Za-z0-9]+(:[A-Za-z0-9]+)?@[^/]+(/.*)?/[0-9]+$")
    _dormelo_fail(DORMELO_CRASH_REPORT_ENDPOINT "must be a DSN of the form https://KEY@HOST/PROJECT_ID")
  endif()
  string(REGEX REPLACE "^(https?://)[^@]+@" "\\1" _crash_host "${DORMELO_CRASH_REPORT_ENDPOINT}")
  _dormelo_check_url(DORMELO_CRASH_REPORT_ENDPOINT "${_crash_host}")
endif()
foreach(_name DORMELO_TERMS_URL DORMELO_DATA_PROCESSING_AGREEMENT_URL DORMELO_PLAY_STORE_URL DORMELO_APP_STORE_URL)
  _dormelo_check_url(${_name} "${${_name}}")
endforeach()

# The legal pages live at fixed paths of the publisher's site.
if(NOT DORMELO_TERMS_URL MATCHES "^https?://[^/]+/dormelo/terms/terms_and_conditions/$")
  _dormelo_fail(DORMELO_TERMS_URL "must be the site's /dormelo/terms/terms_and_conditions/ page")
endif()
if(NOT DORMELO_DATA_PROCESSING_AGREEMENT_URL MATCHES "^https?://[^/]+/dormelo/terms/data_processing_agreement/$")
  _dormelo_fail(DORMELO_DATA_PROCESSING_AGREEMENT_URL "must be the site's /dormelo/terms/data_processing_agreement/ page")
endif()

# Values go into the header as C++ raw strings; a ")\"" sequence could end one early.
foreach(_name DORMELO_HULL_KEY_TEXT DORMELO_PASSWORD_SUFFIX_TEXT DORMELO_BACKEND_BASE_URL
    DORMELO_CRASH_REPORT_ENDPOINT DORMELO_UPDATE_FEED_URL DORMELO_TERMS_URL
    DORMELO_DATA_PROCESSING_AGREEMENT_URL DORMELO_PLAY_STORE_URL DORMELO_APP_STORE_URL DORMELO_VERSION_TEXT)
  string(FIND "${${_name}}" ")\"" _pos)
  if(NOT _pos EQUAL -1)
    _dormelo_fail(${_name} "must not contain the sequence )\"")
  endif()
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
  ${CMAKE_BINARY_DIR}/generated/dormelo/build_settings.h @ONLY)
add_library(dormelo_build_settings INTERFACE)
target_include_directories(dormelo_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
