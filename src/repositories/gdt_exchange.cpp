#include "repositories/gdt_exchange.h"

#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <thread>

namespace dormelo {
namespace {

// Far beyond any request; a larger file is something else and is not read into memory.
constexpr qint64 largestRequest = 1 << 20;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

struct Snapshot {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const QString& path) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

QString messageOf(gdt::ReadFailure failure, const QString& path) {
    switch (failure) {
    case gdt::ReadFailure::notGdt:
        return QStringLiteral("Die Datei „%1“ ist keine GDT-Datei und bleibt unverändert.").arg(shown(path));
    case gdt::ReadFailure::notRequest:
        return QStringLiteral("Die Datei „%1“ ist keine Patientenanforderung der Praxissoftware und bleibt "
                              "unverändert.")
            .arg(shown(path));
    case gdt::ReadFailure::noPatientNumber:
        return QStringLiteral("Die Anforderung „%1“ nennt keine Patientennummer und bleibt unverändert.")
            .arg(shown(path));
    }
    throw ArgumentError("unknown GDT read failure");
}

QString messageOf(FileWriteFailure failure, const QString& path) {
    switch (failure) {
    case FileWriteFailure::folderMissing:
        return QStringLiteral("Der Austauschordner für „%1“ existiert nicht.").arg(shown(path));
    case FileWriteFailure::isFolder:
        return QStringLiteral("Unter dem Namen „%1“ liegt ein Ordner.").arg(shown(path));
    case FileWriteFailure::accessDenied:
        return QStringLiteral("Im Austauschordner darf „%1“ nicht gespeichert werden.").arg(shown(path));
    case FileWriteFailure::diskFull:
        return QStringLiteral("Für „%1“ ist auf dem Datenträger nicht genug Speicherplatz frei.")
            .arg(shown(path));
    case FileWriteFailure::inUse:
        return QStringLiteral("Die Datei „%1“ ist in einem anderen Programm geöffnet.").arg(shown(path));
    case FileWriteFailure::none:
    case FileWriteFailure::other:
        break;
    }
    return QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.").arg(shown(path));
}

// The file's bytes once two looks a delay apart see the same size and time: the practice software
// may still be writing it. A file that cannot be opened yet is tried again.
std::optional<QByteArray> readSettled(const QString& path, const GdtRetry& retry) {
    for (int attempt = 0; attempt < retry.attempts; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(retry.delay);
        }
        const Snapshot before = snapshotOf(path);
        if (before.size > largestRequest) {
            throw GdtExchangeException(messageOf(gdt::ReadFailure::notGdt, path));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QByteArray bytes = file.readAll();
        file.close();
        std::this_thread::sleep_for(retry.delay);
        if (snapshotOf(path) == before && bytes.size() == before.size) {
            return bytes;
        }
    }
    return std::nullopt;
}

bool removeWithRetry(const QString& path, const GdtRetry& retry) {
    for (int attempt = 0; attempt < retry.attempts; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(retry.delay);
        }
        if (QFile::remove(path) || !QFileInfo::exists(path)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isRequestFileName(const QString& path) {
    static const QRegularExpression pattern(QStringLiteral("\\.(gdt|[0-9]{3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(path);
    return match.hasMatch() && match.captured(1) != QStringLiteral("000");
}

std::optional<QString> waitingRequest(const GdtSettings& settings) {
    if (!settings.active()) {
        return std::nullopt;
    }
    const QDir folder(settings.exchangeFolder);
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files)) {
        if (entry.fileName().compare(settings.requestFileName(), Qt::CaseInsensitive) == 0) {
            return entry.absoluteFilePath();
        }
    }
    return std::nullopt;
}

TakenRequest takeRequest(const QString& path, GdtRetry retry) {
    if (!QFileInfo(path).isFile()) {
        throw GdtExchangeException(
            QStringLiteral("Die Anforderung „%1“ wurde nicht gefunden.").arg(shown(path)));
    }
    const std::optional<QByteArray> bytes = readSettled(path, retry);
    if (!bytes) {
        throw GdtExchangeException(
            QStringLiteral(
                "Die Anforderung „%1“ ließ sich nicht lesen, ein anderes Programm hält sie noch. Sie bleibt "
                "liegen.")
                .arg(shown(path)));
    }
    TakenRequest taken;
    try {
        taken.request =
            gdt::readRequest(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    } catch (const gdt::RequestReadException& e) {
        throw GdtExchangeException(messageOf(e.failure(), path));
    }
    // Deleting is how the practice software learns that the request was taken.
    if (!removeWithRetry(path, retry)) {
        taken.warning = QStringLiteral("Die Anforderung „%1“ wurde gelesen, ließ sich aber nicht löschen.")
                            .arg(shown(path));
    }
    return taken;
}

void deliverResult(const QString& path, const std::string& record, GdtRetry retry) {
    const QByteArray bytes(record.data(), static_cast<qsizetype>(record.size()));
    NewFileWrite write;
    for (int attempt = 0; attempt < retry.attempts; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(retry.delay);
        }
        write = writeNewFileAtomically(path, bytes);
        if (write.written()) {
            return;
        }
        if (!write.exists && write.failure != FileWriteFailure::inUse) {
            break;
        }
    }
    if (write.exists) {
        throw GdtExchangeException(
            QStringLiteral(
                "Die Praxissoftware hat das vorige Ergebnis „%1“ noch nicht abgeholt. Bitte lesen Sie es "
                "dort ein und übergeben Sie danach erneut.")
                .arg(shown(path)));
    }
    throw GdtExchangeException(messageOf(write.failure, path));
}

QString uniqueSpreadsheetPath(const QString& folder, const QString& patientNumber, const QDateTime& at) {
    // The patient number may hold any letter of the record's set; the name keeps to plain ASCII.
    QString number;
    for (const QChar c : patientNumber) {
        const bool plain = c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-');
        number += plain ? c : QChar(u'_');
    }
    const QString stem =
        QStringLiteral("Schlaftagebuch_%1_%2").arg(number, at.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QDir dir(folder);
    QString name = stem + QStringLiteral(".xlsx");
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) {
        name = stem + QStringLiteral("_%1.xlsx").arg(n);
    }
    return QDir::cleanPath(dir.absoluteFilePath(name));
}

} // namespace dormelo
