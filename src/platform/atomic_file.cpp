#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace dormelo {
namespace {

// What the system reported, made precise by what lies at the path now.
FileWriteFailure classify(const QString& path, FileWriteFailure reported) {
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) {
        return FileWriteFailure::folderMissing;
    }
    if (target.isDir()) {
        return FileWriteFailure::isFolder;
    }
    if (reported == FileWriteFailure::other &&
        (!folder.isWritable() || (target.exists() && !target.isWritable()))) {
        return FileWriteFailure::accessDenied;
    }
    return reported;
}

#ifndef Q_OS_WIN
FileWriteFailure failureOf(QFileDevice::FileError error) {
    switch (error) {
    case QFileDevice::ResourceError:
        return FileWriteFailure::diskFull;
    case QFileDevice::PermissionsError:
        return FileWriteFailure::accessDenied;
    default:
        return FileWriteFailure::other;
    }
}
#endif

} // namespace

FileWriteFailure writeFileAtomically(const QString& path, const QByteArray& bytes, FileWriteOptions options) {
#ifdef Q_OS_WIN
    // Natively: QSaveFile neither creates the file with an access list nor tells a file that another
    // program holds open from one the user may not replace.
    const std::wstring target = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                static_cast<std::size_t>(bytes.size()));
    FileReplacement replacement;
    replacement.ownerOnly = options.ownerOnly;
    replacement.beforeMove = options.beforeMove;
    const std::uint32_t error = replaceFileContents(target, content, replacement);
    return error == 0 ? FileWriteFailure::none : classify(path, failureOfWindowsError(error));
#else
    if (options.ownerOnly) {
        // QSaveFile creates its temporary file with the umask's mode and narrows it only later:
        // another user could open it in between and keep reading through that handle.
        const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                    static_cast<std::size_t>(bytes.size()));
        FileReplacement replacement;
        replacement.ownerOnly = true;
        replacement.beforeMove = options.beforeMove;
        const int error = replaceFileContents(
            QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString(), content, replacement);
        return error == 0 ? FileWriteFailure::none : classify(path, failureOfPosixError(error));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return classify(path, failureOf(file.error()));
    }
    if (file.write(bytes) != bytes.size()) {
        const QFileDevice::FileError error = file.error();
        file.cancelWriting();
        return classify(path, failureOf(error));
    }
    if (!file.commit()) {
        return classify(path, failureOf(file.error()));
    }
    return FileWriteFailure::none;
#endif
}

NewFileWrite writeNewFileAtomically(const QString& path, const QByteArray& bytes) {
    // The shared writer refuses an existing name in the same step that puts the file in place
    // (MoveFileExW without replacing, link() on POSIX), so a name that comes free at any moment is
    // taken on the next try and a file that appears is never replaced.
    const std::span<const std::uint8_t> content(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                static_cast<std::size_t>(bytes.size()));
    const FileReplacement noReplace{.ownerOnly = false, .replace = false, .beforeMove = {}};
#ifdef Q_OS_WIN
    const std::wstring target = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    const std::uint32_t error = replaceFileContents(target, content, noReplace);
    constexpr std::uint32_t errorFileExists = 80;
    constexpr std::uint32_t errorAlreadyExists = 183;
    const bool exists = error == errorFileExists || error == errorAlreadyExists;
    const FileWriteFailure failure = failureOfWindowsError(error);
#else
    const int error = replaceFileContents(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString(),
                                          content, noReplace);
    const bool exists = error == EEXIST;
    const FileWriteFailure failure = failureOfPosixError(error);
#endif
    if (error == 0) {
        return {};
    }
    if (exists) {
        return {.exists = true};
    }
    return {.failure = classify(path, failure)};
}

} // namespace dormelo
