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

// Like writeFileAtomically, but never over a file already there: `exists` when one lies under the
// name at the moment the new file would be put in place (checked by the system in that one step).
struct NewFileWrite {
    bool exists = false;
    FileWriteFailure failure = FileWriteFailure::none;

    [[nodiscard]] bool written() const { return !exists && failure == FileWriteFailure::none; }
};
[[nodiscard]] NewFileWrite writeNewFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace dormelo
