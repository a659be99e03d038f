// Writing a whole file so that it is either replaced completely or left as it was.
#pragma once

#include "platform/file_replacement.h"

#include <QByteArray>
#include <QString>

namespace dormelo {

struct FileWriteOptions {
    // Only the owner may read and write it: mode 0600, and on Windows an access list that grants the
    // current user alone. Where the file system cannot hold such permissions (FAT sticks, some SMB
    // shares) the file is written all the same.
    bool ownerOnly = false;
};

[[nodiscard]] FileWriteFailure writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                   FileWriteOptions options = {});

} // namespace dormelo
