// Carries the physician through the decryption of the open containers: choose ".nocta" containers,
// open each with the stored private key or the patient's birth date, save the spreadsheets inside
// as ".xlsx".
//
// Each open container has a holder of its own (ContainerCubit). This holder keeps the list of them,
// which one the page shows, the notice about refused files, the queue that opens them one at a
// time, and "Alle speichern".
#pragma once

#include "core/cubit.h"
#include "pages/decrypt_workflow/state/container_cubit.h"
#include "pages/decrypt_workflow/state/workflow_state.h"
#include "platform/file_dialogs.h"
#include "platform/url_launcher.h"
#include "repositories/container_repository.h"
#include "repositories/key_management_repository.h"
#include "repositories/settings_repository.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace dormelo {

// What "Alle speichern" asks before it replaces an existing file; no container: no question.
struct SaveAllQuestion {
    std::shared_ptr<ContainerCubit> container;
    QString target;

    bool operator==(const SaveAllQuestion&) const = default;
};

// The open containers in the order they came, and which one the page shows.
struct WorkflowList {
    std::vector<std::shared_ptr<ContainerCubit>> containers;
    std::shared_ptr<ContainerCubit> selected; // none: nothing open
    bool savingAll = false;
    SaveAllQuestion saveAllQuestion;
    // A line about the last drop or choice as a whole (files that were not taken); "" for none.
    QString notice;
    // The file dialog is open: nothing can be chosen or dropped meanwhile.
    bool picking = false;
    // What the page shows with no container selected (a refused drop's message).
    WorkflowState nothingSelected = Workflow{};
    // Whom the next container is for: the patient of the practice software's last request.
    ContainerCubit::Patient patient;
    // A newer request, waiting for the answer whether it replaces the patient shown, whose diary
    // was not handed over yet.
    ContainerCubit::Patient nextPatient;

    bool operator==(const WorkflowList&) const = default;
    // The container opened from this path; none when it is not listed.
    [[nodiscard]] std::shared_ptr<ContainerCubit> find(const QString& path) const;
    // What the page shows: the selected container's state, loading while the file dialog is open.
    [[nodiscard]] WorkflowState shown() const;
    // The container whose replace question stands: the selected one first.
    [[nodiscard]] std::shared_ptr<ContainerCubit> asking() const;
};

// How the file system of an export folder compares file names: "Müller.xlsx" and "müller.xlsx"
// name one file where it folds case.
enum class FileNameCase { sensitive, folded };
// Decided by the platform: Windows and macOS fold case, other systems do not.
[[nodiscard]] FileNameCase fileNameCaseOfThisSystem();

class WorkflowCubit final : public Cubit<WorkflowCubit, WorkflowList> {
public:
    static constexpr const char* dropRefusedMessage = "Bitte ziehen Sie eine einzelne .nocta-Datei hierher.";
    static constexpr const char* onlyContainersMessage = "Nur .nocta-Dateien können geöffnet werden.";

    // The answers to the question of "Alle speichern".
    enum class SaveAllAnswer { replace, skip, cancel };

    // The key store is shared with the menu: a pair stored there opens the containers that waited.
    // names: how "Alle speichern" compares the names it writes in one folder.
    WorkflowCubit(std::shared_ptr<SettingsRepository> settings, std::shared_ptr<KeyManagementRepository> keys,
                  std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<UrlLauncher> urls,
                  FileNameCase names = fileNameCaseOfThisSystem(),
                  std::shared_ptr<GdtSettingsRepository> gdt = {});
    ~WorkflowCubit() override;

    // Opens the container at path as one more entry, selected; a path that is absent, empty or not
    // ending in ".nocta" is ignored. A path already listed is opened anew in its entry. Finishes
    // once the container is open or has failed.
    QCoro::Task<void> setFilePath(std::optional<QString> path);
    // The same for several paths at once (those not ending in ".nocta" are left out); the first is
    // selected. Public-key containers are decrypted one after another in the background, in the
    // order they came. Finishes once every one of them is open or has failed.
    QCoro::Task<void> openFiles(QStringList paths);
    // At start: without a request among the paths, the one waiting in the exchange folder is taken
    // first; then everything opens as openFiles does.
    QCoro::Task<void> openAtStart(QStringList paths);
    // Reads the practice software's request and deletes it; its patient is shown (see offerPatient).
    // A file that is no request is left as it is, with a line in the notice.
    QCoro::Task<void> takeRequest(QString path);
    // Shows the patient; asks first (nextPatient) while a diary of the patient shown was decrypted
    // but not handed over.
    void offerPatient(ContainerCubit::Patient patient);
    // The answer to that question: the new patient is shown, or the old one stays.
    void answerPatientQuestion(bool replace);
    // No patient shown: the containers opened next are for nobody.
    void dropPatient();
    // "Müller, Anna, geb. 14.03.1961 (Nr. 4711)", and the line that shows it ("Patient: …").
    [[nodiscard]] static QString patientName(const gdt::Request& patient);
    [[nodiscard]] static QString patientLine(const gdt::Request& patient) {
        return QStringLiteral("Patient: ") + patientName(patient);
    }

    // The file dialog, with several files allowed.
    QCoro::Task<void> openFilePicker();
    // What was dropped on the window, as local paths ("" for anything that is no local file): the
    // ".nocta" files open as if chosen. A single other item is refused with a message; among several,
    // the others are named in one notice. Nothing happens while the file dialog is open.
    QCoro::Task<void> openDropped(QStringList paths);

    // What the page shows (see WorkflowList::shown).
    [[nodiscard]] WorkflowState shown() const { return state().shown(); }
    // Shows this container on the page.
    void select(const std::shared_ptr<ContainerCubit>& container);
    // Removes the container from the list and closes its holder, with its spreadsheet.
    void closeContainer(const std::shared_ptr<ContainerCubit>& container);

    // Writes every decrypted container into the default export folder (without one, into the
    // container's own folder) under its output name, one after another. Two containers never get
    // one file: the second of two equal names (as the folder's file system compares them) is
    // written as "<name> (2).xlsx", with the next number that is free. Before it replaces a file
    // that was there before it began it stops with a saveAllQuestion; answerSaveAll goes on. A
    // container already saved under one of its names there is left out.
    QCoro::Task<void> saveAll();
    QCoro::Task<void> answerSaveAll(SaveAllAnswer answer);
    // The answer to whichever replace question stands: that of "Alle speichern", or else the
    // question of a single save (which cannot be skipped; cancel keeps its spreadsheet ready).
    QCoro::Task<void> answerReplaceQuestion(SaveAllAnswer answer);

protected:
    void onClosed() override;

private:
    using Containers = std::vector<std::shared_ptr<ContainerCubit>>;

    // Adds (or opens anew) an entry for each path into list, selects the first, publishes the list
    // and queues the new entries.
    Containers addAndQueue(const QStringList& paths, WorkflowList list);
    // Lets go of what runs or waits for a container that leaves the list; true when "Alle
    // speichern" was asking about it.
    bool forget(WorkflowList& list, const std::shared_ptr<ContainerCubit>& container);
    void enqueue(const std::shared_ptr<ContainerCubit>& container);
    QCoro::Task<void> openQueued();
    static QCoro::Task<void> openingsOf(Containers containers);
    void setNotice(const QString& notice);

    // Where each decrypted container goes, in the list's order, each to a file of its own.
    struct SaveAllItem {
        std::shared_ptr<ContainerCubit> container;
        QString target;
        // A file was there before "Alle speichern" began: only such a file is asked about.
        bool existedBefore = false;
    };
    [[nodiscard]] std::deque<SaveAllItem> saveAllTargets(const QString& defaultFolder) const;
    QCoro::Task<void> continueSaveAll();
    void finishSaveAll();

    void onKeysStored();
    void stopListeningForKeys();

    std::shared_ptr<KeyManagementRepository> m_keys;
    std::shared_ptr<SettingsRepository> m_settings;
    std::shared_ptr<FileDialogs> m_dialogs;
    std::shared_ptr<UrlLauncher> m_urls;
    std::shared_ptr<ContainerRepository> m_containers;
    FileNameCase m_names;
    std::shared_ptr<GdtSettingsRepository> m_gdt;
    int m_keysListener = 0;

    // Containers waiting for their turn to be opened, and whether that turn is being taken.
    std::deque<std::shared_ptr<ContainerCubit>> m_queue;
    bool m_opening = false;

    // "Alle speichern": what is left to write, in order; the front is the one asked about.
    std::deque<SaveAllItem> m_saveAllPlan;
    bool m_saveAllFrontAllowed = false;
};

} // namespace dormelo
