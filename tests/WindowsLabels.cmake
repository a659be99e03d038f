# Tests that a Windows build compiles but that cannot pass wherever it runs, each with a label that
# says why; the Wine stage of .ci/run leaves these labels out (README, "Windows").
#   windows-lacks-tools  calls Poppler's pdfinfo, pdftotext, pdffonts, pdftohtml or pdftoppm, or
#                        zbarimg (Linux programs the tests read PDFs and QR codes with), or mounts a
#                        medium with bindfs (FUSE): a Windows machine has none of them (the first
#                        pass where Poppler and zbar are on PATH)
#   wine-keeps-no-acl    checks a file's NT access list, which Wine does not keep (it makes one up
#                        from the Unix mode); they pass on Windows
# Each entry: label, test program, a regular expression of the program's test names.
set(DORMELO_WINDOWS_TEST_LABELS
  "windows-lacks-tools|handout_layout_test|^HandoutLayout\\.(ABlockThatDoesNotFit|AGapAtAPageBreak|TwentyPages|RowsShareTheWidth)"
  "windows-lacks-tools|handout_repository_test|^Handout(Repository\\.WorkerThreadsMakeHandoutsSideBySide$|\\.)"
  "windows-lacks-tools|qr_image_test|^QrImage\\.AccountIdOf15Characters"
  "windows-lacks-tools|menu_cubit_test|^MenuCubitTest\\.HandoutCarriesTheAccountInItsQrCode$"
  "windows-lacks-tools|menu_cubit_test|^MenuCubitTest\\.ExportToAMediumWithoutPermissionsIsWritten$"
  "windows-lacks-tools|walkthrough_test|^Walkthrough\\.FromRegistrationToTheHandout$"
  "wine-keeps-no-acl|crash_reporter_test|^CrashReporterTest\\.AKeptReportIsReadableByItsOwnerOnly$"
  "wine-keeps-no-acl|menu_cubit_test|^MenuCubitTest\\.ExportWritesTheBackupForItsOwnerOnly$"
)

# The lines of a test program's labels file (tests/CMakeLists.txt) that give its tests their labels:
# `labels` for all, and on Windows those of the table above for the tests they name.
function(dormelo_test_labels_script name labels out)
  set(_windows "")
  if(WIN32)
    foreach(_entry IN LISTS DORMELO_WINDOWS_TEST_LABELS)
      # The expression may hold "|" itself.
      string(REGEX MATCH "^([^|]+)\\|([^|]+)\\|(.*)$" _fields "${_entry}")
      set(_label "${CMAKE_MATCH_1}")
      set(_program "${CMAKE_MATCH_2}")
      # Written into a quoted argument of that file, where a backslash is doubled.
      string(REPLACE "\\" "\\\\" _pattern "${CMAKE_MATCH_3}")
      if(_program STREQUAL name)
        string(APPEND _windows "    if(_test MATCHES \"${_pattern}\")\n      list(APPEND _labels ${_label})\n    endif()\n")
      endif()
    endforeach()
  endif()
  if(NOT labels AND NOT _windows)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(${out} "foreach(_test IN LISTS ${name}_TESTS)\n  set(_labels \"${labels}\")\n${_windows}  if(_labels)\n    set_tests_properties(\${_test} PROPERTIES LABELS \"\${_labels}\")\n  endif()\nendforeach()\n" PARENT_SCOPE)
endfunction()
