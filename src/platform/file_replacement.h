// What writing a whole file needs from the operating system, without Qt, for the program and the
// companion command-line tool: why a write failed, told the same way on every system, and on
// Windows the write itself (a temporary file put in place in one step, optionally readable by its
// owner only).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dormelo {

enum class FileWriteFailure {
    none,
    folderMissing, // the folder of the path does not exist
    isFolder,      // a folder lies under the file's name
    accessDenied,  // the folder or the file refuses writes
    diskFull,      // the medium ran out of space
    inUse,         // another program holds the file open (Excel does while it shows it)
    other,         // anything else the system reported
};

// The failure that a Windows error code (GetLastError()) stands for; 0 is none. Defined on every
// system so that the table can be tested anywhere.
[[nodiscard]] FileWriteFailure failureOfWindowsError(std::uint32_t code);

#ifdef _WIN32
struct FileReplacement {
    // A protected access list that grants the current user alone; where the medium cannot hold
    // one (FAT), the file is written all the same.
    bool ownerOnly = false;
    // false: refuse when a file of that name exists (checked at the moment the file is put in place).
    bool replace = true;
};

// Writes `bytes` into a new file next to `path`, flushes it and moves it over `path` in one step, so
// that `path` holds either its earlier content or all of the new one. Returns 0 or the Windows
// error code of the step that failed; the temporary file is then removed. A file that another
// program holds open gives ERROR_SHARING_VIOLATION.
[[nodiscard]] std::uint32_t replaceFileContents(const std::wstring& path, std::span<const std::uint8_t> bytes,
                                                FileReplacement options = {});
#endif

} // namespace dormelo
