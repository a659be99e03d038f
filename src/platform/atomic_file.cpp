#include "platform/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace dormelo {
namespace {

FileWriteFailure classify(const QString& path, QFileDevice::FileError error) {
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) {
        return FileWriteFailure::folderMissing;
    }
    if (target.isDir()) {
        return FileWriteFailure::isFolder;
    }
    if (error == QFileDevice::ResourceError) {
        return FileWriteFailure::diskFull;
    }
    if (error == QFileDevice::PermissionsError || !folder.isWritable() ||
        (target.exists() && !target.isWritable())) {
        return FileWriteFailure::accessDenied;
    }
    return FileWriteFailure::other;
}

} // namespace

FileWriteFailure writeFileAtomically(const QString& path, const QByteArray& bytes, FileWriteOptions options) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return classify(path, file.error());
    }
    if (options.ownerOnly) {
        // A refusal only means the file system has no such permissions; the write goes on.
        static_cast<void>(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    if (file.write(bytes) != bytes.size()) {
        const QFileDevice::FileError error = file.error();
        file.cancelWriting();
        return classify(path, error);
    }
    if (!file.commit()) {
        return classify(path, file.error());
    }
    return FileWriteFailure::none;
}

} // namespace dormelo
