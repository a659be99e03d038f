#include "pages/main_window/state/menu_cubit.h"

#include "core/errors.h"
#include "dormelo/build_settings.h"
#include "handout/handout_repository.h"
#include "handout/load_font.h"
#include "pages/main_window/state/main_app_cubit.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>

namespace dormelo {
namespace {

QUrl urlOf(std::string_view setting) {
    return QUrl(QString::fromUtf8(setting.data(), qsizetype(setting.size())));
}

// Replaces the file whole or leaves it as it was.
bool writeAtomically(const QString& path, const QByteArray& bytes, bool ownerOnly) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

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

enum class BackupRead { ok, empty, failed };

// Reads a chosen backup file whole; one far larger than any backup counts as unreadable.
BackupRead readBackup(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return BackupRead::failed;
    }
    bytes = file.read(MenuCubit::maxBackupBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MenuCubit::maxBackupBytes) {
        return BackupRead::failed;
    }
    return bytes.isEmpty() ? BackupRead::empty : BackupRead::ok;
}

// The futures are made outside the coroutines: GCC 12 destroys the captures of a lambda that is a
// temporary of a co_await expression twice.
QFuture<RsaKeyPair> generateOffThread(std::shared_ptr<KeyManagementRepository> keys) {
    return QtConcurrent::run([keys = std::move(keys)] { return keys->createKeyPair(); });
}

QFuture<QByteArray> buildHandoutOffThread(HandoutRepository handout, const QString& accountId) {
    const QString qrData =
        QString::fromStdString(nlohmann::ordered_json{{"id", accountId.toStdString()}}.dump());
    return QtConcurrent::run([handout = std::move(handout), qrData] { return handout.create(qrData); });
}

QByteArray readAsset(const QString& key) {
    QFile file(QStringLiteral(":/") + key);
    if (!file.open(QIODevice::ReadOnly)) {
        throw HandoutException("asset " + key.toStdString() + " cannot be read");
    }
    return file.readAll();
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

MenuCubit::MenuCubit(std::shared_ptr<AppInfoRepository> appInfo, std::shared_ptr<MainAppCubit> mainApp)
    : MenuCubit(Dependencies{
          std::move(appInfo),
          std::move(mainApp),
          std::make_shared<ClientRepository>(Api::instance(), LocalStorage::instance()),
          std::make_shared<KeyManagementRepository>(LocalStorage::instance(),
                                                    KeyManagementRepository::_getSecureRandom()),
          FileDialogs::instance(),
          UrlLauncher::instance(),
          {},
      }) {}

QString MenuCubit::backupFileName(const QDate& date) {
    return QStringLiteral("keybackup_") + date.toString(QString::fromLatin1(backupDatePattern)) +
           QStringLiteral(".") + QString::fromLatin1(backupExtension);
}

QUrl MenuCubit::termsUrl() {
    return urlOf(build::termsUrl);
}
QUrl MenuCubit::dataProcessingAgreementUrl() {
    return urlOf(build::dataProcessingAgreementUrl);
}

bool MenuCubit::KeyComparison::matches() const {
    return !accountKey.isEmpty() && localKey && KeyManagementRepository::encode(*localKey) == accountKey;
}

QCoro::Task<MenuCubit::KeyComparison> MenuCubit::_compareKeys() {
    KeyComparison comparison;
    comparison.localKey = co_await m_deps.keys->getPublicKey();
    const std::optional<Client> client = co_await m_deps.clients->get();
    if (client) {
        comparison.accountKey = client->publicKey;
    }
    co_return comparison;
}

void MenuCubit::_publishMessage(const MenuClientLoaded& loaded, MenuMessageType type,
                                std::optional<PubKeyStatus> status) {
    publish(MenuMessage(loaded.copyWith(status), type));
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
    try {
        client = co_await m_deps.clients->get();
        version = co_await m_deps.appInfo->getVersion();
    } catch (const Exception&) {
        publish(MenuLoadFailed{});
        co_return;
    } catch (...) {
        publish(MenuLoadFailed{});
        throw;
    }
    if (!client) {
        co_return;
    }
    const MenuClientLoaded loaded{*client, PubKeyStatus::unknown, version};
    publish(loaded);

    const KeyComparison keys = co_await _compareKeys();
    if (keys.accountKey.isEmpty() || !keys.localKey) {
        _publishMessage(loaded, MenuMessageType::recommendGenerate, PubKeyStatus::doesNotExist);
    } else if (!keys.matches()) {
        _publishMessage(loaded, MenuMessageType::importKeyMismatchOnline, PubKeyStatus::outOfSync);
    }
}

QCoro::Task<void> MenuCubit::_fromLoadedState(QCoro::Task<void> (MenuCubit::*operation)(MenuClientLoaded)) {
    auto self = keepAlive();
    const std::optional<MenuClientLoaded> start = loadedPart(state());
    if (!start) {
        co_return;
    }
    try {
        co_await (this->*operation)(*start);
    } catch (const Exception&) {
        _leaveTransient(*start);
    } catch (...) {
        _leaveTransient(*start);
        throw;
    }
}

QCoro::Task<void> MenuCubit::generateKeys() {
    return _fromLoadedState(&MenuCubit::_generateKeys);
}

QCoro::Task<void> MenuCubit::_generateKeys(MenuClientLoaded loaded) {
    const KeyComparison keys = co_await _compareKeys();
    if (!keys.accountKey.isEmpty() && !_isMessage()) {
        if (!keys.localKey) {
            _publishMessage(loaded, MenuMessageType::recommendImport);
            co_return;
        }
        if (keys.matches()) {
            _publishMessage(loaded, MenuMessageType::generateOverride);
            co_return;
        }
    }

    publish(MenuWorking{});
    // Generation takes seconds; the window keeps running meanwhile.
    QFuture<RsaKeyPair> generation = generateOffThread(m_deps.keys);
    const RsaKeyPair pair = co_await generation;
    const bool saved = co_await m_deps.keys->saveKeys(pair.privateKey, pair.publicKey);
    if (!saved) {
        // Never upload a public key whose private half was not stored.
        publish(loaded.copyWith());
        co_return;
    }
    const bool uploaded = co_await _uploadOrMarkOutOfSync(loaded);
    if (!uploaded) {
        co_return;
    }
    _publishMessage(loaded, MenuMessageType::generateDone, PubKeyStatus::inSync);
}

QCoro::Task<void> MenuCubit::importKeys() {
    return _fromLoadedState(&MenuCubit::_importKeys);
}

QCoro::Task<void> MenuCubit::_importKeys(MenuClientLoaded loaded) {
    const std::optional<RsaPrivateKey> existing = co_await m_deps.keys->getPrivateKey();
    if (existing && !_isMessage()) {
        _publishMessage(loaded, MenuMessageType::importOverride);
        co_return;
    }

    const std::optional<QString> path =
        co_await m_deps.dialogs->openFile(openRequest(importDialogTitle, backupExtension));
    if (!path) {
        _leaveTransient(loaded);
        co_return;
    }
    QByteArray bytes;
    switch (readBackup(*path, bytes)) {
    case BackupRead::failed:
        _publishMessage(loaded, MenuMessageType::importFailed);
        co_return;
    case BackupRead::empty:
        _leaveTransient(loaded);
        co_return;
    case BackupRead::ok:
        break;
    }

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString backup = utf8.decode(bytes);
    bool stored = false;
    if (!utf8.hasError()) {
        try {
            stored = co_await m_deps.keys->importKeyPair(backup);
        } catch (const FormatException&) {
            stored = false;
        } catch (...) {
            // A backup of the wrong shape: nothing was written, nothing to tell.
            _leaveTransient(loaded);
            co_return;
        }
    }
    if (!stored) {
        _publishMessage(loaded, MenuMessageType::importFailed);
        co_return;
    }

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
        co_await _upload();
        co_return true;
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
    const MenuClientLoaded loaded = *start;

    const std::optional<QString> backup = co_await m_deps.keys->exportKeyPair();
    if (!backup) {
        _publishMessage(loaded, MenuMessageType::noKeys);
        co_return;
    }
    const std::optional<QString> path = co_await m_deps.dialogs->saveFile(
        saveRequest(exportDialogTitle, backupFileName(m_deps.today()), backupExtension));
    // The backup holds the private key: readable by its owner only.
    if (path && writeAtomically(*path, backup->toUtf8(), /*ownerOnly=*/true)) {
        _publishMessage(loaded, MenuMessageType::exportDone);
    }
}

QCoro::Task<void> MenuCubit::_upload() {
    auto self = keepAlive();
    const std::optional<RsaPublicKey> publicKey = co_await m_deps.keys->getPublicKey();
    if (!publicKey) {
        co_return;
    }
    bool loginExpired = false;
    try {
        co_await m_deps.clients->update(KeyManagementRepository::encode(*publicKey));
    } catch (const ApiTokenExpiredException&) {
        loginExpired = true;
    }
    if (loginExpired) {
        // Back to the sign-in; afterwards the menu finds the keys differ and offers the upload again.
        if (m_deps.mainApp) {
            co_await m_deps.mainApp->loginExpired();
        }
        throw ApiTokenExpiredException();
    }
    if (const std::optional<MenuClientLoaded> loaded = loadedPart(state())) {
        publish(loaded->copyWith(PubKeyStatus::inSync));
    }
}

QCoro::Task<void> MenuCubit::uploadKeys() {
    auto self = keepAlive();
    // A failed upload must not leave the confirmed question behind: the warning offers it again.
    const auto leaveQuestion = [this] {
        if (const auto* message = std::get_if<MenuMessage>(&state())) {
            publish(message->copyWith());
        }
    };
    try {
        co_await _upload();
    } catch (const Exception&) {
        leaveQuestion();
    } catch (...) {
        leaveQuestion();
        throw;
    }
}

QCoro::Task<void> MenuCubit::createHandout() {
    auto self = keepAlive();
    const std::optional<MenuClientLoaded> start = loadedPart(state());
    if (!start) {
        co_return;
    }
    const MenuClientLoaded loaded = *start;

    const HandoutFont regular = loadFont(QStringLiteral("assets/LibreBaskerville-Regular.ttf"));
    const HandoutFont bold = loadFont(QStringLiteral("assets/LibreBaskerville-Bold.ttf"));
    const QByteArray logo = readAsset(QStringLiteral("assets/logo_with_text_transparent.png"));
    const HandoutTextStyle titleStyle{regular, bold, 21.0};
    QFuture<QByteArray> building = buildHandoutOffThread(
        HandoutRepository(titleStyle, titleStyle.withPointSize(15.0), titleStyle.withPointSize(11.0), logo),
        loaded.client.id);
    const QByteArray pdf = co_await building;

    const std::optional<QString> path = co_await m_deps.dialogs->saveFile(
        saveRequest(handoutDialogTitle, QString::fromLatin1(handoutFileName), "pdf"));
    if (path && writeAtomically(*path, pdf, /*ownerOnly=*/false)) {
        _publishMessage(loaded, MenuMessageType::handoutCreated);
    }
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

QCoro::Task<void> MenuCubit::requestPasswordReset() {
    auto self = keepAlive();
    co_await m_deps.clients->requestPasswordReset();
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
    const bool canLaunch = co_await m_deps.urls->canLaunch(url);
    if (canLaunch) {
        m_deps.urls->launch(url);
    }
}

QCoro::Task<void> MenuCubit::visitTos() {
    return _visit(termsUrl());
}

QCoro::Task<void> MenuCubit::visitDataprocessing() {
    return _visit(dataProcessingAgreementUrl());
}

} // namespace dormelo
