// One open container: opening it, the birth date of a password container, decrypting, saving its
// spreadsheet as ".xlsx" with the question before an existing file is replaced, and opening what
// was saved. Closing it drops whatever its running steps still publish.
#pragma once

#include "core/cubit.h"
#include "gdt/request.h"
#include "pages/decrypt_workflow/state/workflow_state.h"
#include "platform/file_dialogs.h"
#include "platform/file_replacement.h"
#include "platform/url_launcher.h"
#include "repositories/container_repository.h"
#include "repositories/gdt_settings.h"
#include "repositories/settings_repository.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <memory>
#include <optional>

template <typename T>
class QPromise;

namespace dormelo {

class ContainerCubit final : public Cubit<ContainerCubit, WorkflowState> {
public:
    static constexpr const char* noPrivateKeyMessage = "Privater Schlüssel nicht vorhanden.";
    static constexpr const char* openFailedMessage = "Fehler beim Entschlüsseln.";
    // What the status line adds to openFailedMessage where the cause is known.
    static constexpr const char* damagedCause = "Die Datei ist beschädigt oder keine .nocta-Datei.";
    static constexpr const char* foreignKeyCause =
        "Die Datei wurde für einen anderen Schlüssel verschlüsselt.";
    static constexpr const char* wrongPasswordMessage = "Fehler beim Entschlüsseln. Passwort falsch?";
    static constexpr const char* savedMessage = "Entschlüsseln erfolgreich.";
    static constexpr const char* saveFailedMessage = "Fehler beim Speichern der Datei.";
    static constexpr const char* openSavedFileFailedMessage = "Die Datei konnte nicht geöffnet werden.";
    static constexpr const char* openSavedFolderFailedMessage = "Der Ordner konnte nicht geöffnet werden.";
    static constexpr const char* handingOverMessage = "Wird an die Praxissoftware übergeben …";

    struct Dependencies {
        std::shared_ptr<SettingsRepository> settings;
        std::shared_ptr<ContainerRepository> containers;
        std::shared_ptr<FileDialogs> dialogs;
        std::shared_ptr<UrlLauncher> urls;
        // The connection to the practice software; none: the tool works alone.
        std::shared_ptr<GdtSettingsRepository> gdt = {};
    };
    // The patient of the practice software's request.
    using Patient = std::shared_ptr<const gdt::Request>;

    // Starts loading; open() opens it.
    ContainerCubit(QString path, Dependencies dependencies);
    ~ContainerCubit() override;

    // The patient shown when the container was opened: its birth date is tried first, and the
    // spreadsheet can be handed back for it. Set before open().
    void setPatient(Patient patient) { m_patient = std::move(patient); }
    [[nodiscard]] const Patient& patient() const { return m_patient; }
    // Decrypted, for a patient, with the connection set up, and not handed over yet.
    [[nodiscard]] bool canHandOver() const;
    // Saves the spreadsheet under a new name and tells the practice software where it lies.
    QCoro::Task<void> handToPractice();

    // As it was opened; the state's filePath is empty until the container is open.
    [[nodiscard]] const QString& path() const { return m_path; }

    // Reads the container and opens it as far as it goes without the physician: a password
    // container waits for the birth date, a public-key container without a key pair for one.
    QCoro::Task<void> open();
    // Finishes when the opening that is due or running has finished, or the container was closed.
    [[nodiscard]] QFuture<void> opened() const;
    // Found no key pair: opening it again after one was stored starts loading again.
    [[nodiscard]] bool waitsForKeyPair() const { return m_waitsForKeyPair; }
    void openAgain();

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

    // The spreadsheet worth writing: there and not empty.
    [[nodiscard]] std::optional<QByteArray> savableData() const;
    // Writes the spreadsheet to target; with mayMoveDefault the folder becomes the default export
    // folder where the physician asked for it.
    QCoro::Task<void> writeTo(QString target, bool mayMoveDefault);
    // An error in the status line about something else (a refused drop); the rest stays.
    void tell(const QString& message);

    // The last path component, with "\" and "/" both taken as separators.
    [[nodiscard]] static QString fileNameOf(const QString& path);
    // The last path component with every ".nocta" removed.
    [[nodiscard]] static QString _outputFileName(const QString& path);
    // The chosen path with ".xlsx" added unless it ends so already, in any case ("Tagebuch.XLSX").
    [[nodiscard]] static QString withXlsxEnding(const QString& path);
    // The status line for a save that failed: the general message, or for a file that another
    // program holds open (Excel showing it) what to do, with the file's name.
    [[nodiscard]] static QString saveFailedMessageFor(FileWriteFailure failure, const QString& path);
    // The line for a container that did not open, with its cause where one is given.
    [[nodiscard]] static QString openFailedMessageFor(const char* cause);
    // The folder part of a path, with "\" and "/" both taken as separators.
    [[nodiscard]] static QString folderOf(const QString& path);

protected:
    void onClosed() override;

private:
    // cause: nullptr where the tool cannot tell it (a file that cannot be read, a key that cannot
    // be used).
    void failOpening(const char* cause);
    void finishOpening();
    void openSaved(const QString& path, const char* failedMessage);

    QString m_path;
    Dependencies m_deps;
    // What was read of the container while it still needs it: a password container for its birth
    // date, a public-key container for a key pair.
    std::shared_ptr<const NoctaReader> m_reader;
    bool m_waitsForKeyPair = false;
    std::shared_ptr<QPromise<void>> m_opened;
    Patient m_patient;
    // The connection to the practice software was set up when the container opened.
    bool m_connected = false;
    bool m_handingOver = false;
};

} // namespace dormelo
