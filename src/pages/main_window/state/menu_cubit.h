// The state holder behind the app bar, the main menu and its message dialogs: the signed-in
// account, whether the local key pair matches the account's public key, and the menu's actions.
#pragma once

#include "core/cubit.h"
#include "pages/shared_enums.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"
#include "repositories/app_info_repository.h"
#include "repositories/client.h"
#include "repositories/client_repository.h"
#include "repositories/handout_service.h"
#include "repositories/key_backup_file_repository.h"
#include "repositories/key_backup_ledger.h"
#include "repositories/key_management_repository.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace dormelo {

class MainAppCubit;

struct MenuInitial {
    bool operator==(const MenuInitial&) const = default;
};

struct MenuWorking {
    bool operator==(const MenuWorking&) const = default;
};

// The account could not be loaded; the menu offers to try again.
struct MenuLoadFailed {
    bool operator==(const MenuLoadFailed&) const = default;
};

struct MenuClientLoaded {
    Client client;
    PubKeyStatus pubKeyStatus = PubKeyStatus::unknown;
    QString appVersion;
    // The stored pair exists only on this computer: it came from no backup and none was written.
    bool backupMissing = false;

    // Always a plain MenuClientLoaded, also when called on a MenuMessage.
    [[nodiscard]] MenuClientLoaded copyWith(std::optional<PubKeyStatus> pubKeyStatus = std::nullopt) const {
        return MenuClientLoaded{client, pubKeyStatus.value_or(this->pubKeyStatus), appVersion, backupMissing};
    }

    bool operator==(const MenuClientLoaded&) const = default;
};

struct MenuMessage : MenuClientLoaded {
    MenuMessageType messageType = MenuMessageType::noKeys;
    // Why a failure happened, shown beneath the message's text; empty for every other message.
    QString reason;

    MenuMessage(MenuClientLoaded loaded, MenuMessageType type, QString reason = {})
        : MenuClientLoaded(std::move(loaded))
        , messageType(type)
        , reason(std::move(reason)) {}

    // The version is not compared: a message is the same question whatever version is shown.
    bool operator==(const MenuMessage& other) const {
        return client == other.client && pubKeyStatus == other.pubKeyStatus &&
               backupMissing == other.backupMissing && messageType == other.messageType &&
               reason == other.reason;
    }
};

using MenuState = std::variant<MenuInitial, MenuWorking, MenuLoadFailed, MenuClientLoaded, MenuMessage>;

// The loaded part of a state (a MenuClientLoaded or a MenuMessage), or nothing.
[[nodiscard]] std::optional<MenuClientLoaded> loadedPart(const MenuState& state);

class MenuCubit : public Cubit<MenuCubit, MenuState> {
public:
    using Clock = std::function<QDate()>;

    struct Dependencies {
        std::shared_ptr<AppInfoRepository> appInfo;
        // Brought back to the login page after signing out; may be empty where nobody listens.
        std::shared_ptr<MainAppCubit> mainApp;
        std::shared_ptr<ClientRepository> clients;
        std::shared_ptr<KeyManagementRepository> keys;
        // Which pair has a backup: marks the pair that exists only on this computer.
        std::shared_ptr<KeyBackupLedger> backups;
        std::shared_ptr<FileDialogs> dialogs;
        std::shared_ptr<UrlLauncher> urls;
        // Today's local date, for the name of a key backup.
        Clock today;
    };

    static constexpr const char* importDialogTitle = "noctaKey Backup wählen";
    static constexpr const char* exportDialogTitle = "Schlüssel exportieren";
    static constexpr const char* handoutDialogTitle = "Patientenanleitung speichern";
    static constexpr const char* backupExtension = "noctaKey";
    static constexpr const char* backupDatePattern = "yyyy_MM_dd";
    static constexpr const char* handoutFileName = "patienten_anleitung.pdf";
    static constexpr qint64 maxBackupBytes = KeyBackupFileRepository::maxBackupBytes;

    explicit MenuCubit(Dependencies dependencies);

    QCoro::Task<void> load();
    // From the menu: every question that applies is asked, also while a message is shown. Only
    // confirm() answers a question.
    QCoro::Task<void> generateKeys();
    // The key backup's two operations live in menu_key_backup.cpp.
    QCoro::Task<void> importKeys();
    QCoro::Task<void> exportKeys();
    QCoro::Task<void> uploadKeys();
    QCoro::Task<void> createHandout();
    void showNoKeysDialog();
    void showOutOfSyncDialog();
    void back();
    // The physician's answer to the message of this type shown now: confirm starts what its
    // confirm button names, as a confirmed question; cancel is back(). A message no longer shown
    // is not answered.
    QCoro::Task<void> confirm(MenuMessageType type);
    void cancel(MenuMessageType type);
    QCoro::Task<void> requestPasswordReset();
    QCoro::Task<void> logout();
    QCoro::Task<void> visitTos();
    QCoro::Task<void> visitDataprocessing();

    [[nodiscard]] static QString backupFileName(const QDate& date);
    [[nodiscard]] static QUrl termsUrl();
    [[nodiscard]] static QUrl dataProcessingAgreementUrl();

private:
    struct KeyComparison {
        std::optional<RsaPublicKey> localKey;
        QString accountKey;
        [[nodiscard]] bool matches() const;
    };

    // What is stored now: the usable local pair against the account's key, and whether it has a
    // backup.
    struct StoredPair {
        PubKeyStatus status = PubKeyStatus::unknown;
        bool backupMissing = false;
        [[nodiscard]] MenuClientLoaded on(const MenuClientLoaded& loaded) const;
    };
    using Answer = std::optional<MenuMessageType>;
    using Operation = QCoro::Task<void> (MenuCubit::*)(MenuClientLoaded, Answer);

    QCoro::Task<KeyComparison> _compareKeys();
    QCoro::Task<StoredPair> _storedPair();
    // True when there is a local pair and no backup of it is known.
    QCoro::Task<bool> _backupMissing(std::optional<RsaPublicKey> localKey);
    // Runs the operation from the loaded state current now; a failure leaves no question behind.
    // answered: the question the physician confirmed to start it, if any.
    QCoro::Task<void> _fromLoadedState(Operation operation, Answer answered);
    QCoro::Task<void> _generateKeys(MenuClientLoaded loaded, Answer answered);
    QCoro::Task<void> _importKeys(MenuClientLoaded loaded, Answer answered);
    // False, and the physician taken to the sign-in page, when the sign-in has run out: nothing
    // that its upload must follow may start then.
    QCoro::Task<bool> _staySignedIn();
    QCoro::Task<void> _signInRanOut();
    [[nodiscard]] bool _isShown(MenuMessageType type) const;
    // Uploads the public key of the stored pair; false, and nothing sent, when no complete pair is
    // stored. Failures of the request pass on.
    QCoro::Task<bool> _upload();
    // Uploads the public key of a pair just stored, after _staySignedIn. Failures pass on.
    QCoro::Task<void> _uploadStored(RsaPublicKey publicKey, ClientRepository::SignIn signIn);
    // After _staySignedIn: false, and the loaded state marked out of sync, when the upload of the
    // pair just stored failed.
    QCoro::Task<bool> _uploadOrMarkOutOfSync(MenuClientLoaded loaded, RsaPublicKey publicKey);
    // Ending without a message: a confirmed question or the working state goes back to the
    // loaded state, so no state outlives the dialog that showed it.
    void _leaveTransient(const MenuClientLoaded& loaded);
    void _publishMessage(const MenuClientLoaded& loaded, MenuMessageType type,
                         std::optional<PubKeyStatus> status = std::nullopt, QString reason = {});
    QCoro::Task<void> _visit(QUrl url);
    // The dialogs' requests: only files with the extension.
    [[nodiscard]] static QList<FileFilter> _onlyExtension(const char* extension);
    [[nodiscard]] static OpenFileRequest _openRequest(const char* title, const char* extension);
    [[nodiscard]] static SaveFileRequest _saveRequest(const char* title, const QString& proposedName,
                                                      const char* extension);

    Dependencies m_deps;
    HandoutService m_handouts;
};

} // namespace dormelo
