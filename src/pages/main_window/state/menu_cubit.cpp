#include "pages/main_window/state/menu_cubit.h"

#include "core/errors.h"
#include "pages/legal_pages.h"
#include "pages/main_window/state/main_app_cubit.h"
#include "pages/main_window/state/menu_messages.h"
#include "platform/atomic_file.h"
#include "platform/background_priority.h"
#include "repositories/key_backup_file_repository.h"

#include <QCoro/QCoroFuture>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

namespace dormelo {
namespace {

// Built outside the coroutines: GCC 12 miscompiles brace lists inside them.
QList<FileFilter> onlyExtension(const char* extension) {
    const QString name = QString::fromLatin1(extension);
    FileFilter filter;
    filter.label = name;
    filter.patterns.append(QStringLiteral("*.") + name);
    return QList<FileFilter>() << filter;
}

OpenFileRequest openRequest(const char* title, const char* extension) {
    OpenFileRequest request;
    request.title = QString::fromUtf8(title);
    request.filters = onlyExtension(extension);
    request.modal = false; // not tied to the main window
    return request;
}

SaveFileRequest saveRequest(const char* title, const QString& proposedName, const char* extension) {
    SaveFileRequest request;
    request.title = QString::fromUtf8(title);
    request.proposedName = proposedName;
    request.filters = onlyExtension(extension);
    request.confirmOverwrite = true;
    request.modal = true;
    return request;
}

// The future is made outside the coroutines: GCC 12 destroys the captures of a lambda that is a
// temporary of a co_await expression twice. What OpenSSL kept for the pool thread is freed with the
// task, as on the background pool: the thread can outlive OpenSSL's clean-up at exit.
QFuture<RsaKeyPair> generateOffThread(std::shared_ptr<KeyManagementRepository> keys) {
    return QtConcurrent::run([keys = std::move(keys)] {
        const auto release = qScopeGuard(releaseThisThreadsCryptoState);
        return keys->createKeyPair();
    });
}

} // namespace

std::optional<MenuClientLoaded> loadedPart(const MenuState& state) {
    if (const auto* message = std::get_if<MenuMessage>(&state)) {
        return static_cast<const MenuClientLoaded&>(*message);
    }
    if (const auto* loaded = std::get_if<MenuClientLoaded>(&state)) {
        return *loaded;
    }
    return std::nullopt;
}

MenuCubit::MenuCubit(Dependencies dependencies)
    : Cubit(MenuInitial{})
    , m_deps(std::move(dependencies)) {
    if (!m_deps.today) {
        m_deps.today = [] { return QDate::currentDate(); };
    }
}

QString MenuCubit::backupFileName(const QDate& date) {
    return QStringLiteral("keybackup_") + date.toString(QString::fromLatin1(backupDatePattern)) +
           QStringLiteral(".") + QString::fromLatin1(backupExtension);
}

QUrl MenuCubit::termsUrl() {
    return LegalPages::termsUrl();
}
QUrl MenuCubit::dataProcessingAgreementUrl() {
    return LegalPages::dataProcessingAgreementUrl();
}

bool MenuCubit::KeyComparison::matches() const {
    return !accountKey.isEmpty() && localKey && KeyManagementRepository::encode(*localKey) == accountKey;
}

QCoro::Task<MenuCubit::KeyComparison> MenuCubit::_compareKeys() {
    KeyComparison comparison;
    // A public record whose private half is missing is no key pair: nothing can be decrypted
    // for it, so it must neither count as in sync nor be offered for upload.
    comparison.localKey = co_await m_deps.keys->getPairedPublicKey();
    const std::optional<Client> client = co_await m_deps.clients->get();
    if (client) {
        comparison.accountKey = client->publicKey;
    }
    co_return comparison;
}

QCoro::Task<bool> MenuCubit::_backupMissing(std::optional<RsaPublicKey> localKey) {
    if (!localKey) {
        co_return false;
    }
    const bool backedUp = co_await m_deps.backups->isBackedUp(*localKey);
    co_return !backedUp;
}

MenuClientLoaded MenuCubit::StoredPair::on(const MenuClientLoaded& loaded) const {
    MenuClientLoaded described = loaded.copyWith(status);
    described.backupMissing = backupMissing;
    return described;
}

QCoro::Task<MenuCubit::StoredPair> MenuCubit::_storedPair() {
    const KeyComparison keys = co_await _compareKeys();
    StoredPair stored;
    stored.status = !keys.localKey   ? PubKeyStatus::doesNotExist
                    : keys.matches() ? PubKeyStatus::inSync
                                     : PubKeyStatus::outOfSync;
    stored.backupMissing = co_await _backupMissing(keys.localKey);
    co_return stored;
}

void MenuCubit::_publishMessage(const MenuClientLoaded& loaded, MenuMessageType type,
                                std::optional<PubKeyStatus> status, QString reason) {
    publish(MenuMessage(loaded.copyWith(status), type, std::move(reason)));
}

void MenuCubit::_leaveTransient(const MenuClientLoaded& loaded) {
    if (const auto* message = std::get_if<MenuMessage>(&state())) {
        publish(message->copyWith());
    } else if (std::holds_alternative<MenuWorking>(state())) {
        publish(loaded.copyWith());
    }
}

QCoro::Task<void> MenuCubit::load() {
    auto self = keepAlive();
    if (std::holds_alternative<MenuLoadFailed>(state())) {
        publish(MenuInitial{}); // the spinner again while retrying
    }
    std::optional<Client> client;
    QString version;
    bool ranOut = false;
    try {
        client = co_await m_deps.clients->get();
        version = co_await m_deps.appInfo->getVersion();
    } catch (const ApiTokenExpiredException&) {
        ranOut = true;
    } catch (const Exception&) {
        publish(MenuLoadFailed{});
        co_return;
    } catch (...) {
        publish(MenuLoadFailed{});
        throw;
    }
    if (ranOut) {
        co_await _signInRanOut();
        co_return;
    }
    if (!client) {
        co_return;
    }
    MenuClientLoaded loaded{*client, PubKeyStatus::unknown, version};
    publish(loaded);

    const KeyComparison keys = co_await _compareKeys();
    loaded.backupMissing = co_await _backupMissing(keys.localKey);
    if (!keys.localKey) {
        _publishMessage(loaded, MenuMessageType::recommendGenerate, PubKeyStatus::doesNotExist);
    } else if (!keys.matches()) {
        // Also when the account has no key yet: a pair whose upload failed (no connection, an
        // expired sign-in) is offered for upload, not replaced by a new one.
        _publishMessage(loaded, MenuMessageType::importKeyMismatchOnline, PubKeyStatus::outOfSync);
    } else {
        publish(loaded);
    }
}

QCoro::Task<void> MenuCubit::_fromLoadedState(Operation operation, Answer answered) {
    auto self = keepAlive();
    const std::optional<MenuClientLoaded> start = loadedPart(state());
    if (!start) {
        co_return;
    }
    try {
        co_await (this->*operation)(*start, answered);
    } catch (const Exception&) {
        _leaveTransient(*start);
    } catch (...) {
        _leaveTransient(*start);
        throw;
    }
}

QCoro::Task<void> MenuCubit::generateKeys() {
    return _fromLoadedState(&MenuCubit::_generateKeys, std::nullopt);
}

QCoro::Task<void> MenuCubit::_generateKeys(MenuClientLoaded loaded, Answer answered) {
    // A stored private key may be the only one for containers already sent, whatever the account
    // holds: only the overwrite question itself, answered with yes, lets it be replaced.
    const std::optional<RsaPrivateKey> existing = co_await m_deps.keys->getPrivateKey();
    if (existing && answered != MenuMessageType::generateOverride) {
        _publishMessage(loaded, MenuMessageType::generateOverride);
        co_return;
    }
    if (!existing && !answered) {
        const KeyComparison keys = co_await _compareKeys();
        if (!keys.accountKey.isEmpty()) {
            _publishMessage(loaded, MenuMessageType::recommendImport);
            co_return;
        }
    }
    const bool signedIn = co_await _staySignedIn();
    if (!signedIn) {
        _leaveTransient(loaded);
        co_return;
    }

    publish(MenuWorking{});
    // Generation takes seconds; the window keeps running meanwhile.
    QFuture<RsaKeyPair> generation = generateOffThread(m_deps.keys);
    const RsaKeyPair pair = co_await generation;
    const KeySaveResult saved = co_await m_deps.keys->storeKeys(pair.privateKey, pair.publicKey);
    if (!saved.saved()) {
        // Never upload a public key whose private half was not stored; the status tells what is.
        const StoredPair stored = co_await _storedPair();
        _publishMessage(stored.on(loaded), MenuMessageType::keysNotSaved, std::nullopt, reasonOf(saved));
        co_return;
    }
    // A new pair exists nowhere else until it is exported.
    loaded.backupMissing = true;
    const bool uploaded = co_await _uploadOrMarkOutOfSync(loaded);
    if (!uploaded) {
        co_return;
    }
    _publishMessage(loaded, MenuMessageType::generateDone, PubKeyStatus::inSync);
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
        co_await m_deps.dialogs->openFile(openRequest(importDialogTitle, backupExtension));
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
    const RsaKeyPair& pair = *backup.pair;
    const KeySaveResult saved = co_await m_deps.keys->storeKeys(pair.privateKey, pair.publicKey);
    if (!saved.saved()) {
        const StoredPair stored = co_await _storedPair();
        _publishMessage(stored.on(loaded), MenuMessageType::importFailed, std::nullopt, reasonOf(saved));
        co_return;
    }
    // A pair read from a backup has one. When that cannot be written down, the menu keeps asking
    // for a backup, which is the safe side.
    const bool remembered = co_await m_deps.backups->remember(pair.publicKey);
    loaded.backupMissing = !remembered;

    const KeyComparison keys = co_await _compareKeys();
    if (!keys.accountKey.isEmpty() && keys.localKey && !keys.matches()) {
        _publishMessage(loaded, MenuMessageType::importKeyMismatchOnline, PubKeyStatus::outOfSync);
        co_return;
    }
    const bool uploaded = co_await _uploadOrMarkOutOfSync(loaded);
    if (!uploaded) {
        co_return;
    }
    _publishMessage(loaded, MenuMessageType::importDone, PubKeyStatus::inSync);
}

QCoro::Task<bool> MenuCubit::_uploadOrMarkOutOfSync(MenuClientLoaded loaded) {
    try {
        const bool uploaded = co_await _upload();
        if (uploaded) {
            co_return true;
        }
    } catch (const Exception&) {
    }
    // The pair is stored but the account still has another key: the warning offers the upload.
    publish(loaded.copyWith(PubKeyStatus::outOfSync));
    co_return false;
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
        saveRequest(exportDialogTitle, backupFileName(m_deps.today()), backupExtension));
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
    const bool remembered =
        co_await m_deps.backups->remember(KeyManagementRepository::readBackup(*backup).publicKey);
    loaded.backupMissing = !remembered;
    _publishMessage(loaded, MenuMessageType::exportDone);
}

QCoro::Task<bool> MenuCubit::_upload() {
    auto self = keepAlive();
    const std::optional<RsaPublicKey> publicKey = co_await m_deps.keys->getPairedPublicKey();
    if (!publicKey) {
        co_return false;
    }
    bool loginExpired = false;
    try {
        co_await m_deps.clients->update(KeyManagementRepository::encode(*publicKey));
    } catch (const ApiTokenExpiredException&) {
        loginExpired = true;
    }
    if (loginExpired) {
        // Afterwards the menu finds the keys differ and offers the upload again.
        co_await _signInRanOut();
        throw ApiTokenExpiredException();
    }
    if (const std::optional<MenuClientLoaded> loaded = loadedPart(state())) {
        publish(loaded->copyWith(PubKeyStatus::inSync));
    }
    co_return true;
}

QCoro::Task<void> MenuCubit::uploadKeys() {
    auto self = keepAlive();
    // Every way out leaves a confirmed question behind, so the next question is asked again;
    // after a failed upload the warning offers it once more.
    const auto leaveQuestion = [this] {
        if (const auto* message = std::get_if<MenuMessage>(&state())) {
            publish(message->copyWith());
        }
    };
    bool uploaded = false;
    try {
        uploaded = co_await _upload();
    } catch (const Exception&) {
        leaveQuestion();
        co_return;
    } catch (...) {
        leaveQuestion();
        throw;
    }
    if (uploaded) {
        co_return;
    }
    // No complete pair is stored: nothing was sent, and the status says so.
    const StoredPair stored = co_await _storedPair();
    if (const std::optional<MenuClientLoaded> loaded = loadedPart(state())) {
        publish(stored.on(*loaded));
    }
}

QCoro::Task<bool> MenuCubit::_staySignedIn() {
    bool ranOut = false;
    try {
        co_await m_deps.clients->authorize();
    } catch (const ApiTokenExpiredException&) {
        ranOut = true;
    } catch (const Exception&) {
        // The renewal failed (no server, a server error) but the token still holds: the work goes
        // ahead as it does offline, and an upload that fails is offered again later.
    }
    if (ranOut) {
        co_await _signInRanOut();
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> MenuCubit::_signInRanOut() {
    // The login page says why it is shown.
    if (m_deps.mainApp) {
        co_await m_deps.mainApp->loginExpired();
    }
}

QCoro::Task<void> MenuCubit::createHandout() {
    auto self = keepAlive();
    const std::optional<MenuClientLoaded> start = loadedPart(state());
    if (!start) {
        co_return;
    }
    const MenuClientLoaded loaded = *start;

    const QByteArray pdf = co_await m_handouts.build(loaded.client.id);

    const std::optional<QString> path = co_await m_deps.dialogs->saveFile(
        saveRequest(handoutDialogTitle, QString::fromLatin1(handoutFileName), "pdf"));
    if (!path) {
        co_return;
    }
    const FileWriteFailure failure = writeFileAtomically(*path, pdf);
    if (failure != FileWriteFailure::none) {
        _publishMessage(loaded, MenuMessageType::handoutFailed, std::nullopt, reasonOf(failure));
        co_return;
    }
    _publishMessage(loaded, MenuMessageType::handoutCreated);
}

void MenuCubit::showNoKeysDialog() {
    if (const std::optional<MenuClientLoaded> loaded = loadedPart(state())) {
        _publishMessage(*loaded, MenuMessageType::noKeys);
    }
}

void MenuCubit::showOutOfSyncDialog() {
    if (const std::optional<MenuClientLoaded> loaded = loadedPart(state())) {
        _publishMessage(*loaded, MenuMessageType::importKeyMismatchOnline);
    }
}

void MenuCubit::back() {
    if (const auto* message = std::get_if<MenuMessage>(&state())) {
        publish(message->copyWith());
    }
}

bool MenuCubit::_isShown(MenuMessageType type) const {
    const auto* message = std::get_if<MenuMessage>(&state());
    return message != nullptr && message->messageType == type;
}

QCoro::Task<void> MenuCubit::confirm(MenuMessageType type) {
    auto self = keepAlive();
    if (!_isShown(type)) {
        co_return;
    }
    switch (_selectMessage(type).onConfirm) {
    case MenuMessageCallback::Action::generateKeys:
        co_await _fromLoadedState(&MenuCubit::_generateKeys, type);
        break;
    case MenuMessageCallback::Action::importKeys:
        co_await _fromLoadedState(&MenuCubit::_importKeys, type);
        break;
    case MenuMessageCallback::Action::uploadKeys:
        co_await uploadKeys();
        break;
    case MenuMessageCallback::Action::back:
        back();
        break;
    }
}

void MenuCubit::cancel(MenuMessageType type) {
    if (_isShown(type)) {
        back();
    }
}

QCoro::Task<void> MenuCubit::requestPasswordReset() {
    auto self = keepAlive();
    bool expired = false;
    try {
        co_await m_deps.clients->requestPasswordReset();
    } catch (const ApiTokenExpiredException&) {
        expired = true;
    }
    // Back to the sign-in, which says why.
    if (expired && m_deps.mainApp) {
        co_await m_deps.mainApp->loginExpired();
    }
}

QCoro::Task<void> MenuCubit::logout() {
    auto self = keepAlive();
    co_await m_deps.clients->logout();
    if (m_deps.mainApp) {
        co_await m_deps.mainApp->load();
    }
}

QCoro::Task<void> MenuCubit::_visit(QUrl url) {
    auto self = keepAlive();
    co_await LegalPages::visit(m_deps.urls, std::move(url));
}

QCoro::Task<void> MenuCubit::visitTos() {
    return _visit(termsUrl());
}

QCoro::Task<void> MenuCubit::visitDataprocessing() {
    return _visit(dataProcessingAgreementUrl());
}

} // namespace dormelo
