/*
 * Mounts one temporary folder onto another with the bindfs tool and unmounts it on destruction. A
 * failed mount does not throw: the object stays unmounted and keeps the reason for the test to
 * report.
 */
#include "support/fuse_mount.h"

#include "support/run_tool.h"

#include <QStandardPaths>

namespace dormelo::test {

FuseMount::FuseMount(Kind kind) {
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
        m_reason = QStringLiteral("bindfs is not installed");
        return;
    }
    const QStringList arguments{kind == Kind::readOnly ? QStringLiteral("-r")
                                                       : QStringLiteral("--chmod-deny"),
                                m_source.path(), m_mountPoint.path()};
    const ToolResult mount = runTool(bindfs, arguments);
    if (mount.exitCode != 0) {
        m_reason = QStringLiteral("bindfs could not mount: ") + QString::fromLocal8Bit(mount.err).trimmed();
        return;
    }
    m_mounted = true;
}

FuseMount::~FuseMount() {
    // The destructor body runs before the members go, so the mount is released before
    // QTemporaryDir removes the two folders.
    if (m_mounted) {
        runTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint.path()});
    }
}

} // namespace dormelo::test
