// What writing a whole file needs from the operating system, without Qt, for the program and the
// companion command-line tool: why a write failed, told the same way on every system, and the
// write itself (a temporary file put in place in one step, optionally readable by its owner only).
#pragma once

#include <cstdint>
#include <functional>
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

// The failure that a POSIX error number (errno) stands for; 0 is none.
[[nodiscard]] FileWriteFailure failureOfPosixError(int error);

// Whether a Windows error code from creating a file with an access list means that the medium or
// share cannot hold one (so the file may be written without it), as opposed to a refusal that
// would refuse any file as well.
[[nodiscard]] bool refusesAccessLists(std::uint32_t code);

struct FileReplacement {
    // Readable and writable by the owner only from the first byte: created with mode 0600, on
    // Windows with a protected access list that grants the current user alone. Where the medium
    // cannot hold one (FAT, some shares), the file is written all the same.
    bool ownerOnly = false;
    // false: refuse when a file of that name exists (checked at the moment the file is put in place).
    bool replace = true;
    // For tests: called once the content is in the temporary file, before it is put in place.
    std::function<void()> beforeMove;
};

// Writes `bytes` into a new file next to `path`, flushes it and moves it over `path` in one step, so
// that `path` holds either its earlier content or all of the new one. Returns 0 or the error of the
// step that failed (errno; on Windows the Windows error code); the temporary file is then removed.
// A file that another program holds open gives ERROR_SHARING_VIOLATION on Windows.
#ifdef _WIN32
[[nodiscard]] std::uint32_t replaceFileContents(const std::wstring& path, std::span<const std::uint8_t> bytes,
                                                const FileReplacement& options = {});
#else
[[nodiscard]] int replaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes,
                                      const FileReplacement& options = {});
#endif

} // namespace dormelo
