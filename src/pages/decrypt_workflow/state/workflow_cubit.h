// Carries the physician through the decryption of the open containers: choose ".nocta" containers,
// open each with the stored private key or the patient's birth date, save the spreadsheets inside
// as ".xlsx".
//
// The holder keeps a list of open containers (containers()), each with an id of its own and its own
// state. Its state() is the state of the selected container, so that with one container the page
// works as it always has; every result is applied to the container it belongs to, and dropped when
// that one was closed or opened anew meanwhile.
#pragma once

#include "container/nocta_reader.h"
#include "core/cubit.h"
#include "core/listener_list.h"
#include "pages/decrypt_workflow/state/workflow_state.h"
#include "platform/file_dialogs.h"
#include "platform/file_replacement.h"
#include "platform/url_launcher.h"
#include "repositories/container_repository.h"
#include "repositories/key_management_repository.h"
#include "repositories/settings_repository.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

template <typename T>
class QPromise;

namespace dormelo {

class WorkflowCubit final : public Cubit<WorkflowCubit, WorkflowState> {
public:
    static constexpr const char* noPrivateKeyMessage = "Privater Schlüssel nicht vorhanden.";
    static constexpr const char* openFailedMessage = "Fehler beim Entschlüsseln.";
    static constexpr const char* wrongPasswordMessage = "Fehler beim Entschlüsseln. Passwort falsch?";
    static constexpr const char* savedMessage = "Entschlüsseln erfolgreich.";
    static constexpr const char* saveFailedMessage = "Fehler beim Speichern der Datei.";
    static constexpr const char* dropRefusedMessage = "Bitte ziehen Sie eine einzelne .nocta-Datei hierher.";
    static constexpr const char* onlyContainersMessage = "Nur .nocta-Dateien können geöffnet werden.";
    static constexpr const char* openSavedFileFailedMessage = "Die Datei konnte nicht geöffnet werden.";
    static constexpr const char* openSavedFolderFailedMessage = "Der Ordner konnte nicht geöffnet werden.";

    // The answers to the question of "Alle speichern".
    enum class SaveAllAnswer { replace, skip, cancel };

    // The key store is shared with the menu: a pair stored there opens the containers that waited.
    WorkflowCubit(std::shared_ptr<SettingsRepository> settings, std::shared_ptr<KeyManagementRepository> keys,
                  std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<UrlLauncher> urls);
    ~WorkflowCubit() override;

    // Opens the container at path as one more entry, selected; a path that is absent, empty or not
    // ending in ".nocta" is ignored. A path already listed is opened anew in its entry. Finishes
    // once the container is open or has failed.
    QCoro::Task<void> setFilePath(std::optional<QString> path);
    // The same for several paths at once (those not ending in ".nocta" are left out); the first is
    // selected. Public-key containers are decrypted one after another in the background, in the
    // order they came. Finishes once every one of them is open or has failed.
    QCoro::Task<void> openFiles(QStringList paths);
    // The file dialog, with several files allowed.
    QCoro::Task<void> openFilePicker();
    // What was dropped on the window, as local paths ("" for anything that is no local file): the
    // ".nocta" files open as if chosen. A single other item is refused with a message; among several,
    // the others are named in one notice. Nothing happens while the file dialog is open.
    QCoro::Task<void> openDropped(QStringList paths);

    // The open containers; every change is told to the container listeners.
    [[nodiscard]] const WorkflowList& containers() const { return m_list; }
    int listenToContainers(std::function<void(const WorkflowList&)> listener);
    void unlistenContainers(int id);
    // The file dialog is open.
    [[nodiscard]] bool isPicking() const { return m_picking; }
    // Shows this container on the page.
    void select(int id);
    // Removes the container from the list, with its spreadsheet; its running steps come to nothing.
    void closeContainer(int id);

    // The operations on the selected container.
    void setPassword(const QString& text);
    QCoro::Task<void> decrypt();
    void setOverrideDefault(bool flag);
    // Asks first (a state with replaceTarget) where the final name is an existing file that the
    // dialog did not ask about.
    QCoro::Task<void> saveFile();
    // The answers to that question, for the container that asked: replace the file, or write
    // nothing and keep the spreadsheet ready to be saved under another name.
    QCoro::Task<void> confirmReplace();
    void declineReplace();
    // The spreadsheet the last save wrote, in its default program, or the folder it lies in.
    void openSavedFile();
    void openSavedFolder();

    // Writes every decrypted container into the default export folder (without one, into the
    // container's own folder) under _outputFileName, one after another. Before it replaces an
    // existing file it stops with a saveAllQuestion; answerSaveAll goes on. A container already
    // saved under that name is left out.
    QCoro::Task<void> saveAll();
    QCoro::Task<void> answerSaveAll(SaveAllAnswer answer);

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
    // Adds (or opens anew) an entry for each path and queues it; returns the ids.
    std::vector<int> addEntries(const QStringList& paths);
    // Lets go of what runs or waits for a container that leaves the list; true when "Alle
    // speichern" was asking about it.
    bool forget(int id);
    void enqueue(int id);
    QCoro::Task<void> openQueued();
    QCoro::Task<void> openEntry(int id);
    void settle(int id);
    QCoro::Task<void> waitUntilSettled(std::vector<int> ids);

    [[nodiscard]] WorkflowEntry* entry(int id);
    // Sets the state of one container; false when it is no longer listed.
    bool update(int id, WorkflowState state);
    // The state the page shows: the selected container's, with the file dialog's loading.
    [[nodiscard]] WorkflowState shown() const;
    void showSelected();
    void changed();
    void setNotice(const QString& notice);
    // The container whose replace question stands: the selected one first.
    [[nodiscard]] int askingEntry() const;

    QCoro::Task<void> writeTo(int id, QString target, QByteArray data, bool mayMoveDefault);
    QCoro::Task<void> continueSaveAll();
    void finishSaveAll();

    void onKeysStored();
    void stopListeningForKeys();
    void openSaved(const QString& path, const char* failedMessage);

    std::shared_ptr<KeyManagementRepository> m_keys;
    std::shared_ptr<SettingsRepository> m_settings;
    std::shared_ptr<FileDialogs> m_dialogs;
    std::shared_ptr<UrlLauncher> m_urls;
    int m_keysListener = 0;
    std::shared_ptr<ContainerRepository> m_containers;

    WorkflowList m_list;
    ListenerList<WorkflowList> m_listListeners;
    int m_lastId = 0;
    // What the page shows with no container selected (a refused drop's message).
    WorkflowState m_nothingSelected = Workflow{};
    bool m_picking = false;

    // Containers waiting for their turn to be opened, and whether that turn is being taken.
    std::deque<int> m_queue;
    bool m_opening = false;
    std::map<int, std::shared_ptr<QPromise<void>>> m_settled;
    // What was read of each container that still needs it: a password container for its birth
    // date, a public-key container for a key pair.
    std::map<int, std::shared_ptr<const NoctaReader>> m_readers;
    std::set<int> m_waitingForKeys;

    // "Alle speichern": what is left to write, in order; the front is the one asked about.
    std::deque<std::pair<int, QString>> m_saveAllPlan;
    bool m_saveAllFrontAllowed = false;
};

} // namespace dormelo
