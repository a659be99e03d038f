/*
 * Reads whole files into memory and passes writes on to dormelo::replaceFileContents, with one
 * implementation for Windows and one for POSIX. Both turn a system error into a Failure that names
 * the path and gives a German cause. reason() holds the wording for errno values, and
 * reasonOfWindows() translates Windows codes into the same words where it can.
 */
#include "files.h"

#include "failure.h"
#include "platform/file_replacement.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#ifdef _WIN32
#include <memory>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nocta {
namespace {

// German wording for the causes a user can act on.
std::string reason(int error) {
    switch (error) {
    case ENOENT:
        return "Datei oder Ordner nicht vorhanden";
    case EACCES:
    case EPERM:
        return "keine Berechtigung";
    case EISDIR:
        return "das ist ein Ordner";
    case ENOTDIR:
        return "ein Teil des Pfads ist kein Ordner";
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines EDQUOT. A used-up quota is reported like a full disk.
    case EDQUOT:
#endif
        return "kein Speicherplatz frei";
    case EROFS:
        return "das Dateisystem ist schreibgeschützt";
    case EEXIST:
        return "die Datei existiert bereits";
    default:
        return "Systemfehler " + std::to_string(error);
    }
}

// Returns the Failure for the caller to throw. The full stop is added here, so the texts in `why`
// carry none.
Failure cannotRead(const std::string& path, const std::string& why) {
    return Failure(exitFailed, "Die Datei " + quoted(path) + " kann nicht gelesen werden: " + why + ".");
}

// A new field in WriteOptions has no effect until it is copied here.
dormelo::FileReplacement replacementOf(const WriteOptions& options) {
    dormelo::FileReplacement replacement;
    replacement.ownerOnly = options.ownerOnly;
    replacement.replace = options.replace;
    return replacement;
}

Failure cannotWrite(const std::string& path, const std::string& why) {
    return Failure(exitFailed, "Die Datei " + quoted(path) + " kann nicht geschrieben werden: " + why + ".");
}

#ifdef _WIN32
using Handle = std::unique_ptr<void, decltype(&::CloseHandle)>;

// CreateFileW signals failure with INVALID_HANDLE_VALUE, not null. Mapped to null, it fails the
// `!handle` test and unique_ptr does not try to close it.
Handle adopt(HANDLE handle) {
    return {handle == INVALID_HANDLE_VALUE ? nullptr : handle, &::CloseHandle};
}

// A Windows failure in reason()'s words; an unknown one by its Windows code.
std::string reasonOfWindows(DWORD code) {
    // Handled first because the switch below has no case for an existing file.
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
        return reason(EEXIST);
    }
    switch (dormelo::failureOfWindowsError(code)) {
    case dormelo::FileWriteFailure::folderMissing:
        return reason(ENOENT);
    case dormelo::FileWriteFailure::isFolder:
        return reason(EISDIR);
    case dormelo::FileWriteFailure::accessDenied:
        return reason(EACCES);
    case dormelo::FileWriteFailure::diskFull:
        return reason(ENOSPC);
    case dormelo::FileWriteFailure::inUse:
        return "die Datei ist in einem anderen Programm geöffnet";
    case dormelo::FileWriteFailure::none:
    case dormelo::FileWriteFailure::other:
        break;
    }
    return "Systemfehler " + std::to_string(code);
}

// The error_code form does not throw. A path that cannot be examined counts as no folder, and
// opening it then reports the real cause.
bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}
#else
// Closes the file however reading ends.
struct ClosedAtEnd {
    int fd;
    ~ClosedAtEnd() { ::close(fd); }
};

#endif

} // namespace

std::filesystem::path pathOf(const std::string& utf8) {
    // char8_t marks the bytes as UTF-8: Windows converts them to UTF-16, POSIX keeps them as they
    // are.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

#ifdef _WIN32
dormelo::Bytes readFile(const std::string& path) {
    const std::filesystem::path file = pathOf(path);
    // Without this test CreateFileW would refuse a folder with "access denied", and the user would
    // read about missing permission.
    if (isFolder(file)) {
        throw cannotRead(path, reason(EISDIR));
    }
    const Handle handle = adopt(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        throw cannotRead(path, reasonOfWindows(::GetLastError()));
    }
    dormelo::Bytes bytes;
    LARGE_INTEGER size{};
    // The size only saves reallocations. The loop reads to the end whatever it says, so a failure
    // here is ignored.
    if (::GetFileSizeEx(handle.get(), &size)) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    std::uint8_t buffer[1 << 16];
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(handle.get(), buffer, sizeof buffer, &count, nullptr)) {
            throw cannotRead(path, reasonOfWindows(::GetLastError()));
        }
        // A successful read of 0 bytes is the end of the file.
        if (count == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         const WriteOptions& options) {
    const std::filesystem::path target = pathOf(path);
    // An empty path or one that ends in a separator names no file.
    if (!target.has_filename() || isFolder(target)) {
        throw cannotWrite(path, reason(EISDIR));
    }
    const std::uint32_t error = dormelo::replaceFileContents(target.wstring(), bytes, replacementOf(options));
    if (error != 0) {
        throw cannotWrite(path, reasonOfWindows(error));
    }
}
#else
dormelo::Bytes readFile(const std::string& path) {
    const auto failure = [&path](int error) { return cannotRead(path, reason(error)); };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw failure(errno);
    }
    const ClosedAtEnd file{fd};
    struct stat info {};
    // Asks the open descriptor and not the path, so the answer is about the very file that is read
    // below.
    if (::fstat(file.fd, &info) != 0) {
        throw failure(errno);
    }
    // open() with O_RDONLY also succeeds on a folder.
    if (S_ISDIR(info.st_mode)) {
        throw failure(EISDIR);
    }
    dormelo::Bytes bytes;
    // Only a regular file has a size worth reserving; a pipe, for instance, simply grows the
    // buffer as it is read.
    if (S_ISREG(info.st_mode)) {
        bytes.reserve(std::size_t(info.st_size));
    }
    // 65536 bytes at a time: a file of 200000 bytes takes three full reads, one of 3392 bytes and
    // one of 0 that ends the loop, provided that each read fills the buffer when it can.
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count < 0) {
            // A signal arrived before any byte was read; nothing is lost by trying again.
            if (errno == EINTR) {
                continue;
            }
            throw failure(errno);
        }
        if (count == 0) {
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         const WriteOptions& options) {
    // "ausgabe/" and the empty path have no file name and are reported as a folder.
    if (!pathOf(path).has_filename()) {
        throw cannotWrite(path, reason(EISDIR));
    }
    const int error = dormelo::replaceFileContents(path, bytes, replacementOf(options));
    if (error != 0) {
        throw cannotWrite(path, reason(error));
    }
}
#endif

} // namespace nocta
