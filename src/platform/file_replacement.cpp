#include "platform/file_replacement.h"

#include <cerrno>

#ifdef _WIN32
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <windows.h>
#else
#include <atomic>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dormelo {
namespace {

// Windows error codes (winerror.h), named here so that the table compiles on every system.
constexpr std::uint32_t errorInvalidFunction = 1;
constexpr std::uint32_t errorFileNotFound = 2;
constexpr std::uint32_t errorPathNotFound = 3;
constexpr std::uint32_t errorAccessDenied = 5;
constexpr std::uint32_t errorInvalidDrive = 15;
constexpr std::uint32_t errorWriteProtect = 19;
constexpr std::uint32_t errorSharingViolation = 32;
constexpr std::uint32_t errorLockViolation = 33;
constexpr std::uint32_t errorHandleDiskFull = 39;
constexpr std::uint32_t errorNotSupported = 50;
constexpr std::uint32_t errorBadNetPath = 53;
constexpr std::uint32_t errorNetworkAccessDenied = 65;
constexpr std::uint32_t errorBadNetName = 67;
constexpr std::uint32_t errorInvalidParameter = 87;
constexpr std::uint32_t errorDiskFull = 112;
constexpr std::uint32_t errorDirectory = 267; // a part of the path is not a folder
constexpr std::uint32_t errorUserMappedFile = 1224;
constexpr std::uint32_t errorDiskQuotaExceeded = 1295; // not in MinGW-w64's winerror.h
constexpr std::uint32_t errorInvalidSecurityDescriptor = 1338;
constexpr std::uint32_t errorNoSecurityOnObject = 1350;

#ifdef _WIN32
static_assert(errorFileNotFound == ERROR_FILE_NOT_FOUND && errorPathNotFound == ERROR_PATH_NOT_FOUND &&
              errorAccessDenied == ERROR_ACCESS_DENIED && errorInvalidDrive == ERROR_INVALID_DRIVE &&
              errorWriteProtect == ERROR_WRITE_PROTECT && errorSharingViolation == ERROR_SHARING_VIOLATION &&
              errorLockViolation == ERROR_LOCK_VIOLATION && errorHandleDiskFull == ERROR_HANDLE_DISK_FULL &&
              errorBadNetPath == ERROR_BAD_NETPATH &&
              errorNetworkAccessDenied == ERROR_NETWORK_ACCESS_DENIED &&
              errorBadNetName == ERROR_BAD_NET_NAME && errorDiskFull == ERROR_DISK_FULL &&
              errorDirectory == ERROR_DIRECTORY && errorUserMappedFile == ERROR_USER_MAPPED_FILE);
static_assert(errorInvalidFunction == ERROR_INVALID_FUNCTION && errorNotSupported == ERROR_NOT_SUPPORTED &&
              errorInvalidParameter == ERROR_INVALID_PARAMETER &&
              errorInvalidSecurityDescriptor == ERROR_INVALID_SECURITY_DESCR &&
              errorNoSecurityOnObject == ERROR_NO_SECURITY_ON_OBJECT);

// GetLastError() after a call that failed; never 0, which would read as success.
DWORD lastError() {
    const DWORD error = ::GetLastError();
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

class Handle {
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle) {}
    Handle(Handle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    ~Handle() {
        if (valid()) {
            ::CloseHandle(m_handle);
        }
    }
    [[nodiscard]] bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    [[nodiscard]] HANDLE get() const { return m_handle; }
    // Closing reports delayed write failures (network folders), so its result counts.
    [[nodiscard]] bool close() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

// A security descriptor whose access list grants the current user alone and takes nothing from the
// folder (protected), so a file in a shared folder is not readable by the folder's other users.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            m_error = lastError();
            return;
        }
        const Handle tokenHandle(token);
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        m_user = std::make_unique<std::byte[]>(size);
        if (!::GetTokenInformation(token, TokenUser, m_user.get(), size, &size)) {
            m_error = lastError();
            return;
        }
        const PSID user = reinterpret_cast<const TOKEN_USER*>(m_user.get())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(user);
        m_acl = std::make_unique<std::byte[]>(aclSize);
        const auto acl = reinterpret_cast<PACL>(m_acl.get());
        if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
            !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user) ||
            !::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) ||
            !::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
            m_error = lastError();
            return;
        }
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = &m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    [[nodiscard]] DWORD error() const { return m_error; }
    [[nodiscard]] SECURITY_ATTRIBUTES* attributes() { return &m_attributes; }

private:
    DWORD m_error = 0;
    std::unique_ptr<std::byte[]> m_user;
    std::unique_ptr<std::byte[]> m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
};

// MoveFileEx answers ERROR_ACCESS_DENIED both for a file that another program holds open and for
// one the user may not replace; opening the file for deletion tells the two apart.
DWORD refined(const std::wstring& path, DWORD error) {
    if (error != ERROR_ACCESS_DENIED) {
        return error;
    }
    const Handle probe(::CreateFileW(path.c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.valid() && ::GetLastError() == ERROR_SHARING_VIOLATION) {
        return ERROR_SHARING_VIOLATION;
    }
    return error;
}

struct Temporary {
    Handle file;
    std::wstring path;
};

// Creates a new, empty file next to the target under a name nobody uses yet.
Temporary createTemporary(const std::wstring& path, SECURITY_ATTRIBUTES* security, DWORD& error) {
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::wstring folder =
        separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
    const std::wstring name = path.substr(folder.size());
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long unique = (::GetTickCount64() << 20) ^
                                          (static_cast<unsigned long long>(::GetCurrentProcessId()) << 8) ^
                                          static_cast<unsigned long long>(::InterlockedIncrement(&counter));
        const std::wstring temporary = folder + L"." + name + L"." + std::to_wstring(unique) + L".tmp";
        Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, security, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) {
            return {std::move(file), temporary};
        }
        error = lastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return {Handle(INVALID_HANDLE_VALUE), {}};
}

// The move into place, again for a moment when a virus scanner or the search indexer has just
// opened the new file: MoveFileEx then fails with access denied or a sharing violation.
DWORD moveIntoPlace(const std::wstring& temporary, const std::wstring& path, bool replace) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    DWORD error = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (::MoveFileExW(temporary.c_str(), path.c_str(), flags)) {
            return 0;
        }
        error = lastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
            break;
        }
        ::Sleep(50);
    }
    return refined(path, error);
}
#else
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    [[nodiscard]] int get() const { return m_fd; }
    // close() reports failed delayed writes (NFS, quotas), so its result counts.
    [[nodiscard]] bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Removes the temporary file unless it was put in place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    [[nodiscard]] const std::string& path() const { return m_path; }
    void take(std::string path) { m_path = std::move(path); }
    void release() { m_path.clear(); }

private:
    std::string m_path;
};

std::string folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// A new file next to the target under a hidden name nobody uses yet, created with its final mode:
// 0600 for the owner alone, otherwise what the umask leaves of 0666. Never a moment with more.
int createTemporary(const std::string& path, bool ownerOnly, TemporaryFile& temporary, int& error) {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    const std::string folder = folderOf(path);
    const std::string name = path.substr(folder.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + name + "." + std::to_string(entropy()) + "-" +
                                      std::to_string(counter.fetch_add(1)) + ".tmp";
        const int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (fd >= 0) {
            temporary.take(candidate);
            return fd;
        }
        error = errno;
        if (error != EEXIST) {
            break;
        }
    }
    return -1;
}
#endif

} // namespace

FileWriteFailure failureOfWindowsError(std::uint32_t code) {
    switch (code) {
    case 0:
        return FileWriteFailure::none;
    case errorFileNotFound:
    case errorPathNotFound:
    case errorInvalidDrive:
    case errorBadNetPath:
    case errorBadNetName:
    case errorDirectory:
        return FileWriteFailure::folderMissing;
    case errorAccessDenied:
    case errorWriteProtect:
    case errorNetworkAccessDenied:
        return FileWriteFailure::accessDenied;
    case errorSharingViolation:
    case errorLockViolation:
    case errorUserMappedFile:
        return FileWriteFailure::inUse;
    case errorHandleDiskFull:
    case errorDiskFull:
    case errorDiskQuotaExceeded:
        return FileWriteFailure::diskFull;
    default:
        return FileWriteFailure::other;
    }
}

FileWriteFailure failureOfPosixError(int error) {
    switch (error) {
    case 0:
        return FileWriteFailure::none;
    case ENOENT:
    case ENOTDIR:
        return FileWriteFailure::folderMissing;
    case EISDIR:
        return FileWriteFailure::isFolder;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileWriteFailure::accessDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return FileWriteFailure::diskFull;
    case ETXTBSY:
        return FileWriteFailure::inUse;
    default:
        return FileWriteFailure::other;
    }
}

bool refusesAccessLists(std::uint32_t code) {
    switch (code) {
    case errorNotSupported:              // the redirector or file system has no security
    case errorInvalidFunction:           // a device request the driver does not know
    case errorInvalidParameter:          // NAS shares that reject the security descriptor's form
    case errorInvalidSecurityDescriptor: // a descriptor the medium cannot store
    case errorNoSecurityOnObject:        // the object cannot carry security at all
        return true;
    default:
        // Access denied, a full disk, a missing folder: the same without the access list.
        return false;
    }
}

#ifdef _WIN32
std::uint32_t replaceFileContents(const std::wstring& path, std::span<const std::uint8_t> bytes,
                                  const FileReplacement& options) {
    std::optional<OwnerOnlySecurity> ownerOnly;
    SECURITY_ATTRIBUTES* security = nullptr;
    if (options.ownerOnly) {
        ownerOnly.emplace();
        if (ownerOnly->error() != 0) {
            return ownerOnly->error();
        }
        security = ownerOnly->attributes();
    }
    DWORD error = 0;
    Temporary temporary = createTemporary(path, security, error);
    if (!temporary.file.valid() && security && refusesAccessLists(error)) {
        // A medium or share that cannot hold the access list: written all the same, as on Linux
        // where such a medium ignores the mode. Any other refusal stands.
        temporary = createTemporary(path, nullptr, error);
    }
    if (!temporary.file.valid()) {
        return error;
    }
    Handle& file = temporary.file;
    // The cause is taken before closing and removing can change it.
    const auto failed = [&temporary](DWORD why) {
        if (temporary.file.valid()) {
            static_cast<void>(temporary.file.close());
        }
        ::DeleteFileW(temporary.path.c_str());
        return why;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1U << 30));
        DWORD count = 0;
        if (!::WriteFile(file.get(), bytes.data() + written, chunk, &count, nullptr)) {
            return failed(lastError());
        }
        written += count;
    }
    if (!::FlushFileBuffers(file.get())) {
        return failed(lastError());
    }
    if (!file.close()) {
        return failed(lastError());
    }
    if (options.beforeMove) {
        options.beforeMove();
    }
    if (const DWORD why = moveIntoPlace(temporary.path, path, options.replace); why != 0) {
        return failed(why);
    }
    return 0;
}
#else
int replaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes,
                        const FileReplacement& options) {
    int error = 0;
    TemporaryFile temporary;
    Descriptor file(createTemporary(path, options.ownerOnly, temporary, error));
    if (file.get() < 0) {
        return error;
    }
    if (options.ownerOnly) {
        // Exactly 0600 whatever the umask took away; a medium without modes refuses, and the write
        // goes on.
        static_cast<void>(::fchmod(file.get(), 0600));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        written += std::size_t(count);
    }
    if (::fsync(file.get()) != 0 || !file.close()) {
        return errno;
    }
    if (options.beforeMove) {
        options.beforeMove();
    }
    if (options.replace) {
        if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
            return errno;
        }
        temporary.release();
    } else if (::link(temporary.path().c_str(), path.c_str()) != 0) {
        // link() never replaces: an existing file, even one created a moment ago, stays.
        return errno;
    }
    // Make the new directory entry itself durable; the content is already on disk.
    const std::string folder = folderOf(path);
    const Descriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
    return 0;
}
#endif

} // namespace dormelo
