/*
 * Answers the same question in two ways, chosen at build time: from the access list on Windows,
 * from the mode bits elsewhere. A query that fails counts as a no, so a missing file also gives
 * false.
 */
#include "support/owner_only.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
// GetNamedSecurityInfoW; needs windows.h first.
#include <aclapi.h>
#include <memory>
#include <vector>
#else
#include <sys/stat.h>
#endif

namespace dormelo::test {

#ifdef Q_OS_WIN
namespace {

// Returns the raw TOKEN_USER buffer, empty on failure. Its Sid points into the same buffer, so the
// vector must outlive any use of it.
std::vector<std::byte> currentUser() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    // The first call passes no buffer and serves only to learn the size needed.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::byte> user(size);
    const bool read = ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
    ::CloseHandle(token);
    return read ? user : std::vector<std::byte>();
}

} // namespace

bool readableByOwnerOnly(const QString& path) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    // `acl` points into this descriptor, so the memory is released only when the function returns.
    const std::unique_ptr<void, decltype(&::LocalFree)> owned(descriptor, &::LocalFree);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // Protected means that no entries are inherited from the folder. A null list would grant
    // access to everyone, so it is refused before its count is read.
    if (!::GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        (control & SE_DACL_PROTECTED) == 0 || acl == nullptr || acl->AceCount != 1) {
        return false;
    }
    void* entry = nullptr;
    const std::vector<std::byte> user = currentUser();
    if (user.empty() || !::GetAce(acl, 0, &entry)) {
        return false;
    }
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    // The SID is stored inside the entry itself, beginning at SidStart.
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    return allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
           ::EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}
#else
bool readableByOwnerOnly(const QString& path) {
    struct stat info {};
    // The mask drops the file type bits. The match is exact: 0640 fails, and so does the stricter
    // 0400.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & 0777) == 0600;
}
#endif

} // namespace dormelo::test
