// Writing a whole file so that it is either replaced completely or left as it was.
#pragma once

#include <QByteArray>
#include <QString>

namespace dormelo {

enum class FileWriteFailure {
    none,
    folderMissing, // the folder of the path does not exist
    isFolder,      // a folder lies under the file's name
    accessDenied,  // the folder or the file refuses writes
    diskFull,      // the medium ran out of space
    other,         // anything else the system reported
};

struct FileWriteOptions {
    // Readable and writable by the owner only, where the file system can hold such permissions
    // (FAT sticks and SMB shares cannot; the file is written all the same).
    bool ownerOnly = false;
};

[[nodiscard]] FileWriteFailure writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                   FileWriteOptions options = {});

} // namespace dormelo
