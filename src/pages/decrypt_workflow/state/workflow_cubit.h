// Carries the physician through one decryption: choose a ".nocta" container, open it with the
// stored private key or the patient's birth date, save the spreadsheet inside as ".xlsx".
#pragma once

#include "container/nocta_repository.h"
#include "core/cubit.h"
#include "pages/decrypt_workflow/state/workflow_state.h"
#include "platform/file_dialogs.h"
#include "platform/file_replacement.h"
#include "platform/url_launcher.h"
#include "repositories/key_management_repository.h"
#include "repositories/settings_repository.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>
#include <optional>

namespace dormelo {

class WorkflowCubit final : public Cubit<WorkflowCubit, WorkflowState> {
public:
    static constexpr const char* noPrivateKeyMessage = "Privater Schlüssel nicht vorhanden.";
    static constexpr const char* openFailedMessage = "Fehler beim Entschlüsseln.";
    static constexpr const char* wrongPasswordMessage = "Fehler beim Entschlüsseln. Passwort falsch?";
    static constexpr const char* savedMessage = "Entschlüsseln erfolgreich.";
    static constexpr const char* saveFailedMessage = "Fehler beim Speichern der Datei.";
    static constexpr const char* dropRefusedMessage = "Bitte ziehen Sie eine einzelne .nocta-Datei hierher.";
    static constexpr const char* openSavedFileFailedMessage = "Die Datei konnte nicht geöffnet werden.";
    static constexpr const char* openSavedFolderFailedMessage = "Der Ordner konnte nicht geöffnet werden.";

    // The key store is shared with the menu: a pair stored there opens a container that waited for it.
    WorkflowCubit(std::shared_ptr<SettingsRepository> settings, std::shared_ptr<KeyManagementRepository> keys,
                  std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<UrlLauncher> urls);
    ~WorkflowCubit() override;

    // Opens the container at path; a path that is absent, empty or not ending in ".nocta" is ignored.
    QCoro::Task<void> setFilePath(std::optional<QString> path);
    QCoro::Task<void> openFilePicker();
    // What was dropped on the window, as local paths ("" for anything that is no local file): one
    // ".nocta" file opens as if chosen, anything else is refused with a message. Nothing happens
    // while a file is being opened.
    QCoro::Task<void> openDropped(QStringList paths);
    void setPassword(const QString& text);
    QCoro::Task<void> decrypt();
    void setOverrideDefault(bool flag);
    // Asks first (a state with replaceTarget) where the final name is an existing file that the
    // dialog did not ask about.
    QCoro::Task<void> saveFile();
    // The answers to that question: replace the file, or write nothing and keep the spreadsheet
    // ready to be saved under another name.
    QCoro::Task<void> confirmReplace();
    void declineReplace();
    // The spreadsheet the last save wrote, in its default program, or the folder it lies in.
    void openSavedFile();
    void openSavedFolder();

    // The last path component with every ".nocta" removed.
    [[nodiscard]] static QString _outputFileName(const QString& path);
    // The chosen path with ".xlsx" added unless it ends so already, in any case ("Tagebuch.XLSX").
    [[nodiscard]] static QString withXlsxEnding(const QString& path);
    // The status line for a save that failed: the general message, or for a file that another
    // program holds open (Excel showing it) what to do, with the file's name.
    [[nodiscard]] static QString saveFailedMessageFor(FileWriteFailure failure, const QString& path);
    // The folder part of a path, with "\" and "/" both taken as separators.
    [[nodiscard]] static QString folderOf(const QString& path);

protected:
    void onClosed() override;

private:
    QCoro::Task<void> writeTo(QString target, QByteArray data);
    void onKeysStored();
    void stopListeningForKeys();
    void openSaved(const QString& path, const char* failedMessage);

    NoctaRepository m_nocta;
    std::shared_ptr<KeyManagementRepository> m_keys;
    std::shared_ptr<SettingsRepository> m_settings;
    std::shared_ptr<FileDialogs> m_dialogs;
    std::shared_ptr<UrlLauncher> m_urls;
    int m_keysListener = 0;
    // The public-key container that could not be opened for want of a key pair; "" when none waits.
    QString m_waitingForKeys;
};

} // namespace dormelo
