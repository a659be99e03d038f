// Writing a whole file so that it is either replaced completely or left as it was.
#pragma once

#include "platform/file_replacement.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace dormelo {

struct FileWriteOptions {
    // Only the owner may read and write it, from its first byte on: mode 0600, and on Windows an
    // access list that grants the current user alone. Where the file system cannot hold such
    // permissions (FAT sticks, some SMB shares) the file is written all the same.
    bool ownerOnly = false;
    // For tests of owner-only writes: called once the content is in the temporary file, before it
    // is put in place.
    std::function<void()> beforeMove;
};

[[nodiscard]] FileWriteFailure writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                   FileWriteOptions options = {});

} // namespace dormelo
