#include "repositories/key_backup_file_repository.h"

#include "core/errors.h"
#include "repositories/key_management_repository.h"

#include <QFile>
#include <QStringDecoder>

namespace dormelo {

KeyBackupFileRepository::ReadResult KeyBackupFileRepository::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.read(maxBackupBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBackupBytes) {
        return {};
    }
    if (bytes.isEmpty()) {
        return {Outcome::empty, std::nullopt};
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return {};
    }
    std::optional<KeyBackup> backup;
    try {
        backup = KeyManagementRepository::readFullBackup(text);
    } catch (const Exception&) {
        // Damaged text, or a record of the wrong kind.
    } catch (const TypeError&) {
        // A member missing or of the wrong type.
    } catch (const ArgumentError&) {
        // Numbers that do not make a key.
    }
    // Two halves that do not belong together would upload a key nobody can decrypt for.
    if (!backup ||
        !KeyManagementRepository::belongTogether(backup->pair.privateKey, backup->pair.publicKey)) {
        return {};
    }
    return {Outcome::pair, std::move(backup)};
}

FileWriteFailure KeyBackupFileRepository::write(const QString& path, const QString& backupText) {
    FileWriteOptions options;
    options.ownerOnly = true;
    return writeFileAtomically(path, backupText.toUtf8(), options);
}

} // namespace dormelo
