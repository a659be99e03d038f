// A folder mounted through bindfs, for file-system faults that root cannot switch off with
// permissions: a read-only medium, or one that refuses permission changes as FAT sticks and SMB
// shares do.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace dormelo::test {

class FuseMount {
public:
    enum class Kind {
        readOnly,      // every write fails with EROFS
        noPermissions, // files are written, but chmod fails with EPERM
    };

    explicit FuseMount(Kind kind);
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    // False where bindfs or /dev/fuse is missing; the reason says which.
    [[nodiscard]] bool mounted() const { return m_mounted; }
    [[nodiscard]] const QString& reason() const { return m_reason; }
    // The mounted folder, and the folder beneath it as it is written to disk.
    [[nodiscard]] QString path() const { return m_mountPoint.path(); }
    [[nodiscard]] QString backingPath() const { return m_source.path(); }

private:
    QTemporaryDir m_source;
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace dormelo::test
