#include "support/fuse_mount.h"

#include <QProcess>
#include <QStandardPaths>

namespace dormelo::test {
namespace {

// Runs a program to its end; its exit code, or -1 when it could not start.
int run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(30000)) {
        return -1;
    }
    if (output) {
        *output = QString::fromLocal8Bit(process.readAll());
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

FuseMount::FuseMount(Kind kind) {
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
        m_reason = QStringLiteral("bindfs is not installed");
        return;
    }
    const QStringList arguments{kind == Kind::readOnly ? QStringLiteral("-r")
                                                       : QStringLiteral("--chmod-deny"),
                                m_source.path(), m_mountPoint.path()};
    QString output;
    if (run(bindfs, arguments, &output) != 0) {
        m_reason = QStringLiteral("bindfs could not mount: ") + output.trimmed();
        return;
    }
    m_mounted = true;
}

FuseMount::~FuseMount() {
    if (m_mounted) {
        run(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_mountPoint.path()});
    }
}

} // namespace dormelo::test
