// The menu's key backup: the stored pair written to a .noctaKey file, and a pair read back from one.
#include "pages/main_window/state/menu_cubit.h"
#include "pages/main_window/state/menu_messages.h"
#include "platform/atomic_file.h"
#include "repositories/key_backup_file_repository.h"

namespace dormelo {

OpenFileRequest MenuCubit::_openRequest(const char* title, const char* extension) {
    OpenFileRequest request;
    request.title = QString::fromUtf8(title);
    request.filters = _onlyExtension(extension);
    request.modal = false; // not tied to the main window
    return request;
}

QString MenuCubit::backupFileName(const QDate& date) {
    return QStringLiteral("keybackup_") + date.toString(QString::fromLatin1(backupDatePattern)) +
           QStringLiteral(".") + QString::fromLatin1(backupExtension);
}

QCoro::Task<void> MenuCubit::importKeys() {
    return _fromLoadedState(&MenuCubit::_importKeys, std::nullopt);
}

QCoro::Task<void> MenuCubit::_importKeys(MenuClientLoaded loaded, Answer answered) {
    const std::optional<RsaPrivateKey> existing = co_await m_deps.keys->getPrivateKey();
    if (existing && answered != MenuMessageType::importOverride) {
        _publishMessage(loaded, MenuMessageType::importOverride);
        co_return;
    }
    const bool signedIn = co_await _staySignedIn();
    if (!signedIn) {
        _leaveTransient(loaded);
        co_return;
    }

    const std::optional<QString> path =
        co_await m_deps.dialogs->openFile(_openRequest(importDialogTitle, backupExtension));
    if (!path) {
        _leaveTransient(loaded);
        co_return;
    }
    const KeyBackupFileRepository::ReadResult backup = KeyBackupFileRepository::read(*path);
    if (backup.outcome == KeyBackupFileRepository::Outcome::empty) {
        _leaveTransient(loaded);
        co_return;
    }
    if (backup.outcome == KeyBackupFileRepository::Outcome::unreadable) {
        _publishMessage(loaded, MenuMessageType::importFailed);
        co_return;
    }
    const KeyBackup& read = *backup.backup;
    const KeySaveResult saved = co_await m_deps.keys->storeBackup(read);
    if (!saved.saved()) {
        const StoredPair stored = co_await _storedPair();
        _publishMessage(stored.on(loaded), MenuMessageType::importFailed, std::nullopt, reasonOf(saved));
        co_return;
    }
    // A pair read from a backup has one. When that cannot be written down, the menu keeps asking
    // for a backup, which is the safe side.
    const bool remembered = co_await m_deps.backups->remember(read.pair.publicKey, read.olderPrivateKeys);
    // Older keys kept here before that this backup does not hold still ask for one.
    const bool missing = co_await _backupMissing(read.pair.publicKey);
    loaded.backupMissing = !remembered || missing;

    const KeyComparison keys = co_await _compareKeys();
    if (!keys.accountKey.isEmpty() && keys.localKey && !keys.matches()) {
        _publishMessage(loaded, MenuMessageType::importKeyMismatchOnline, PubKeyStatus::outOfSync);
        co_return;
    }
    const bool uploaded = co_await _uploadOrMarkOutOfSync(loaded, read.pair.publicKey);
    if (!uploaded) {
        co_return;
    }
    _publishMessage(loaded, MenuMessageType::importDone, PubKeyStatus::inSync);
}

QCoro::Task<void> MenuCubit::exportKeys() {
    auto self = keepAlive();
    const std::optional<MenuClientLoaded> start = loadedPart(state());
    if (!start) {
        co_return;
    }
    MenuClientLoaded loaded = *start;

    const std::optional<QString> backup = co_await m_deps.keys->exportKeyPair();
    if (!backup) {
        _publishMessage(loaded, MenuMessageType::noKeys);
        co_return;
    }
    const std::optional<QString> path = co_await m_deps.dialogs->saveFile(
        _saveRequest(exportDialogTitle, backupFileName(m_deps.today()), backupExtension));
    if (!path) {
        co_return;
    }
    const FileWriteFailure failure = KeyBackupFileRepository::write(*path, *backup);
    if (failure != FileWriteFailure::none) {
        _publishMessage(loaded, MenuMessageType::exportFailed, std::nullopt, reasonOf(failure));
        co_return;
    }
    // The stored pair has a backup now; when that cannot be written down, the menu keeps asking
    // for one.
    const KeyBackup written = KeyManagementRepository::readFullBackup(*backup);
    const bool remembered =
        co_await m_deps.backups->remember(written.pair.publicKey, written.olderPrivateKeys);
    loaded.backupMissing = !remembered;
    _publishMessage(loaded, MenuMessageType::exportDone);
}

} // namespace dormelo
