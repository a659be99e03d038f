/*
 * Requests and results pass through files in a shared folder, and files held or still being
 * written by another program are handled by polling with blocking sleeps. Taking a request means
 * waiting until it settles, parsing it and only then deleting it, so a file that fails to parse
 * stays in place. Handing over builds the record first, waits for the previous result to
 * disappear, saves the spreadsheet and delivers the record last, so the record does not appear
 * before the file it points to. Expected failures become a GdtExchangeException with a German
 * message for the user.
 */
#include "repositories/gdt_exchange.h"

#include "gdt/result.h"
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

// Both values are compared because a rewrite of the same length shows only in the time.
struct Snapshot {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const Snapshot&) const = default;
};

// QFileInfo caches what it has read, so each look needs a new object; a reused one could report
// the old size and time again.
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
    // Each case above returns, so only a value outside the enumeration gets here.
    throw ArgumentError("unknown GDT read failure");
}

QString messageOf(FileWriteFailure failure, const QString& path) {
    switch (failure) {
    case FileWriteFailure::folderMissing:
        return QStringLiteral("Der Ordner für „%1“ existiert nicht.").arg(shown(path));
    case FileWriteFailure::isFolder:
        return QStringLiteral("Unter dem Namen „%1“ liegt ein Ordner.").arg(shown(path));
    case FileWriteFailure::accessDenied:
        return QStringLiteral("„%1“ darf in diesem Ordner nicht gespeichert werden.").arg(shown(path));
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
        // No pause before the first attempt. With the defaults (40 attempts, 250 ms), a file that
        // never opens costs 39 pauses, about 9.75 s; one that keeps changing also costs the 40
        // waits between the two looks, about 19.75 s in all.
        if (attempt > 0) {
            std::this_thread::sleep_for(retry.delay);
        }
        // Taken before the file is opened, so that a change during the read also counts as
        // unsettled.
        const Snapshot before = snapshotOf(path);
        // Checked before readAll, so the size limit also bounds the memory used. A file of exactly
        // 1048576 bytes is still read; a larger one is refused at once, without further attempts.
        if (before.size > largestRequest) {
            throw GdtExchangeException(messageOf(gdt::ReadFailure::notGdt, path));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        QByteArray bytes = file.readAll();
        // Closed before the wait, so that our own handle does not get in the way of the program
        // that is writing.
        file.close();
        std::this_thread::sleep_for(retry.delay);
        // The byte count catches a short read: 300 bytes from a file of 500 lead to another round
        // even if size and time stood still. An empty file that stays empty passes, and the parser
        // decides about it.
        if (snapshotOf(path) == before && bytes.size() == before.size) {
            return bytes;
        }
    }
    return std::nullopt;
}

// Field 6305 holds the spreadsheet's path, which the user can change by choosing another folder,
// so it gets advice to that end. Any refusal of it other than tooLong is reported as a character
// problem; other fields are named by their number only.
QString messageOf(const gdt::ResultWriteException& refused, const QString& spreadsheetPath) {
    if (refused.fieldId() == "6305") {
        return refused.refusal() == gdt::WriteRefusal::tooLong
                   ? QStringLiteral(
                         "Der Pfad „%1“ ist länger als die 60 Zeichen, die GDT 2.1 erlaubt. Bitte wählen "
                         "Sie einen kürzeren Speicherort.")
                         .arg(shown(spreadsheetPath))
                   : QStringLiteral(
                         "Der Pfad „%1“ enthält Zeichen, die der Zeichensatz der Praxissoftware nicht "
                         "darstellen kann. Bitte wählen Sie einen anderen Speicherort.")
                         .arg(shown(spreadsheetPath));
    }
    return QStringLiteral("Das Feld %1 lässt sich für die Praxissoftware nicht schreiben.")
        .arg(QString::fromStdString(refused.fieldId()));
}

// Takes the date and time as the value states them, without converting the time zone; milliseconds
// are dropped.
gdt::Timestamp timestampOf(const QDateTime& at) {
    const QDate date = at.date();
    const QTime time = at.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

bool removeWithRetry(const QString& path, const GdtRetry& retry) {
    for (int attempt = 0; attempt < retry.attempts; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(retry.delay);
        }
        // A failed removal still counts as success when the file is gone, for instance because
        // another program deleted it first.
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
    // The pattern looks only at the end of the path: "a.GDT" and "a.001" pass, "a.0012" does not
    // match, and "a.000" matches but is excluded here.
    return match.hasMatch() && match.captured(1) != QStringLiteral("000");
}

std::optional<QString> waitingRequest(const GdtSettings& settings) {
    if (!settings.active()) {
        return std::nullopt;
    }
    const QDir folder(settings.exchangeFolder);
    // The folder is listed, not asked for one name, because a direct lookup would depend on the
    // case rules of the file system. The path returned has the spelling found on disk. A missing
    // folder gives an empty list and so no request.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files)) {
        if (entry.fileName().compare(settings.requestFileName(), Qt::CaseInsensitive) == 0) {
            return entry.absoluteFilePath();
        }
    }
    return std::nullopt;
}

TakenRequest takeRequest(const QString& path, GdtRetry retry) {
    // Checked first so that a missing file is reported at once; otherwise it would use up all
    // attempts and be reported as held by another program.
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
        // The view points into bytes, which must stay alive until parsing is done.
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

QString notTakenMessage(const QString& path) {
    return QStringLiteral(
               "Die Praxissoftware hat das vorige Ergebnis „%1“ noch nicht abgeholt. Bitte lesen Sie es dort "
               "ein und übergeben Sie danach erneut.")
        .arg(shown(path));
}

void deliverResult(const QString& path, const std::string& record, GdtRetry retry) {
    // The record is already encoded in its own character set, so its bytes are copied with their
    // length and not converted as text.
    const QByteArray bytes(record.data(), static_cast<qsizetype>(record.size()));
    // Declared outside the loop because the outcome of the last attempt selects the message below.
    NewFileWrite write;
    for (int attempt = 0; attempt < retry.attempts; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(retry.delay);
        }
        write = writeNewFileAtomically(path, bytes);
        if (write.written()) {
            return;
        }
        // Only an existing file or a name in use can clear up by waiting. Other failures, such as
        // a missing folder or a full disk, end the loop at once.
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

HandedOver handOver(const HandOver& handOver, GdtRetry retry) {
    const GdtSettings& settings = handOver.settings;
    if (!settings.active()) {
        throw GdtExchangeException(QStringLiteral("Bitte legen Sie zuerst unter „Praxissoftware (GDT)“ den "
                                                  "Austauschordner und die Kürzel fest."));
    }
    const QString resultPath = QDir(settings.exchangeFolder).filePath(settings.resultFileName());
    const QString number = QString::fromStdString(handOver.request.patientNumber());
    const QString folder =
        settings.spreadsheetFolder.isEmpty() ? handOver.exportFolder : settings.spreadsheetFolder;
    // These values hold for every attempt; archiveId and filePath depend on the file name and are
    // filled in inside the loop.
    gdt::ResultContent content{
        .pvsId = settings.pvsId.toStdString(),
        .toolId = settings.toolId.toStdString(),
        .defaultCharset = settings.resultCharset,
        .savedAt = timestampOf(handOver.at),
        .finding = handOver.finding.toStdString(),
        .archiveId = {},
        .fileFormat = "XLSX",
        .caption = "Schlaftagebuch",
        .filePath = {},
    };
    // A name taken between looking and writing gets the next one; the record is built anew for it,
    // so that a refusal comes before the spreadsheet is saved.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString spreadsheetPath = uniqueSpreadsheetPath(folder, number, handOver.at);
        const QString stem = QFileInfo(spreadsheetPath).completeBaseName();
        // Everything after the first underscore, with hyphens for the rest:
        // "Tagebuch_4711_20250602_101530" gives "4711-20250602-101530", and a name ending in "_2"
        // gives "4711-20250602-101530-2".
        content.archiveId = stem.mid(stem.indexOf(u'_') + 1).replace(u'_', u'-').toStdString();
        content.filePath = QDir::toNativeSeparators(spreadsheetPath).toStdString();
        std::string record;
        try {
            record = gdt::writeResult(handOver.request, content);
        } catch (const gdt::ResultWriteException& e) {
            throw GdtExchangeException(messageOf(e, spreadsheetPath));
        }
        // While the previous result waits for the practice software, nothing new is saved.
        for (int wait = 0; QFileInfo::exists(resultPath); ++wait) {
            if (wait + 1 >= retry.attempts) {
                throw GdtExchangeException(notTakenMessage(resultPath));
            }
            std::this_thread::sleep_for(retry.delay);
        }
        const NewFileWrite saved = writeNewFileAtomically(spreadsheetPath, handOver.spreadsheet);
        // The write does not replace a file that appeared since the name was chosen; the next
        // round picks a free name and rebuilds the record to match it.
        if (saved.exists) {
            continue;
        }
        if (!saved.written()) {
            throw GdtExchangeException(messageOf(saved.failure, spreadsheetPath));
        }
        // A result may have appeared since the wait above, so deliverResult does its own waiting.
        // If it throws, the spreadsheet saved just before stays in its folder.
        deliverResult(resultPath, record, retry);
        return {spreadsheetPath, resultPath};
    }
    // Reached only when ten chosen names in a row were taken before they could be written.
    throw GdtExchangeException(messageOf(FileWriteFailure::other, folder));
}

// Only looks for a free name and reserves nothing, so the caller must still expect the file to
// exist when it writes.
QString uniqueSpreadsheetPath(const QString& folder, const QString& patientNumber, const QDateTime& at) {
    // The patient number may hold any letter of the record's set; the name keeps to plain ASCII.
    QString number;
    for (const QChar c : patientNumber) {
        // ASCII letters, digits and hyphens stay, and every other character becomes an underscore:
        // "47/11 Ä" turns into "47_11__". A slash in the number therefore cannot point to another
        // folder.
        const bool plain = c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-');
        number += plain ? c : QChar(u'_');
    }
    const QString stem =
        QStringLiteral("Tagebuch_%1_%2").arg(number, at.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QDir dir(folder);
    QString name = stem + QStringLiteral(".xlsx");
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) {
        name = stem + QStringLiteral("_%1.xlsx").arg(n);
    }
    // The path ends up in the record for another program, which has its own working directory, so
    // it must be absolute. Cleaning removes parts such as ".." that would use up the limited
    // length.
    return QDir::cleanPath(dir.absoluteFilePath(name));
}

} // namespace dormelo
