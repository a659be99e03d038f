/*
 * Takes one container from its path to a saved or handed-over spreadsheet, publishing its progress
 * as states. open() ends in WorkflowNoctaV3, which waits for a birth date, in WorkflowNoctaV4,
 * which already holds the spreadsheet, or in an error. decrypt() adds the spreadsheet to a
 * WorkflowNoctaV3, using the reader that open() kept. Saving and handing over take the bytes from
 * the current state and do their file work in the background. Coroutines hold keepAlive() across
 * their waits, during which the physician can still change the state or close the container.
 */
#include "pages/decrypt_workflow/state/container_cubit.h"

#include "container/errors.h"
#include "core/run_in_background.h"
#include "pages/decrypt_workflow/state/birth_date.h"
#include "platform/atomic_file.h"
#include "repositories/gdt_exchange.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>
#include <algorithm>

namespace dormelo {
namespace {

const QString noctaEnding = QStringLiteral(".nocta");
const QString xlsxEnding = QStringLiteral(".xlsx");

// The state before anything is read; openAgain() returns to it, which also drops the error of the
// earlier attempt.
Workflow opening() {
    Workflow state;
    state.loading = true;
    return state;
}

// Whichever separator lies further right counts: "C:\a/b.nocta" gives 4. With neither, both
// searches give -1 and so does this.
qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// Each opening needs its own promise, since a finished one cannot serve a second time.
std::shared_ptr<QPromise<void>> started() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

} // namespace

// The promise is started here and not in open(), so that opened() can already be waited for while
// the opening is only due.
ContainerCubit::ContainerCubit(QString path, Dependencies dependencies)
    : Cubit(opening())
    , m_path(std::move(path))
    , m_deps(std::move(dependencies))
    , m_opened(started()) {}

// A QPromise destroyed unfinished cancels its future; finishing it first gives waiters a normal
// end, even if open() never ran.
ContainerCubit::~ContainerCubit() {
    finishOpening();
}

void ContainerCubit::onClosed() {
    // Whoever waits for the opening goes on; what is still running publishes into the void.
    finishOpening();
}

// The future belongs to the current promise: one taken before openAgain() replaced a finished
// promise says nothing about the new opening.
QFuture<void> ContainerCubit::opened() const {
    return m_opened->future();
}

// Can be reached more than once for the same opening, by open(), a close and the destructor; the
// check lets only the first call finish the promise.
void ContainerCubit::finishOpening() {
    if (!m_opened->future().isFinished()) {
        m_opened->finish();
    }
}

// Only publishes; releasing those who wait on opened() is left to the caller.
void ContainerCubit::failOpening(const char* cause) {
    publish(withStatus(state(), {.error = true, .message = openFailedMessageFor(cause), .loading = false}));
}

QString ContainerCubit::openFailedMessageFor(const char* cause) {
    const QString line = QString::fromUtf8(openFailedMessage);
    // With damagedCause the line reads "Fehler beim Entschlüsseln. Die Datei ist beschädigt oder
    // keine .nocta-Datei."
    return cause == nullptr ? line : line + QLatin1Char(' ') + QString::fromUtf8(cause);
}

// --- Opening ----------------------------------------------------------------------------------

QCoro::Task<void> ContainerCubit::open() {
    auto self = keepAlive();
    ContainerRepository::Opened opened;
    bool failed = false;
    const char* cause = nullptr;
    try {
        // A container that waited for a key pair opens from what was read of it.
        auto opening = m_reader ? m_deps.containers->open(m_reader) : m_deps.containers->open(m_path);
        opened = co_await opening;
    } catch (const NoctaForeignKeyException&) {
        cause = foreignKeyCause;
        failed = true;
    } catch (const NoctaUnusableKeyException&) {
        // cause stays nullptr here and in the last handler, so the status line then gives no
        // reason.
        failed = true;
    } catch (const NoctaDecodingException&) {
        // The hull does not authenticate, or what it holds is malformed.
        cause = damagedCause;
        failed = true;
    } catch (...) {
        // Caught rather than passed on, so that the state leaves loading and finishOpening() is
        // still reached.
        failed = true;
    }
    if (failed) {
        // The state goes first, so that whoever waits on opened() finds the outcome already
        // published.
        failOpening(cause);
        finishOpening();
        co_return;
    }
    // Settled before the states below are published: setting m_connected announces nothing itself,
    // and QML reads canHandOver() anew only on stateChanged.
    if (m_patient && m_deps.gdt) {
        try {
            const GdtSettings connection = co_await m_deps.gdt->get();
            m_connected = connection.active();
        } catch (...) {
            // Unreadable settings: handing over would fail alike, so it is not offered.
            m_connected = false;
        }
    }
    if (opened.isPasswordContainer()) {
        // Kept for decrypt(), which can then try one date after another.
        m_reader = opened.reader;
        WorkflowNoctaV3 chosen;
        chosen.filePath = m_path;
        // The request's birth date ("TTMMJJJJ"), tried without the physician; "00" for an unknown
        // day is no date and leaves the field to be typed.
        const std::optional<QString> birthDate =
            m_patient ? normalisedBirthDate(QString::fromStdString(m_patient->birthDate())) : std::nullopt;
        // A request's "01021990" arrives here as "01.02.1990" and the state starts out loading;
        // without a date the field is empty and ready for typing.
        chosen.password = birthDate.value_or(QString());
        chosen.loading = birthDate.has_value();
        // Has to come before decrypt(), which takes the password from the current state and does
        // nothing unless that is a WorkflowNoctaV3.
        publish(chosen);
        if (birthDate) {
            auto decrypting = decrypt();
            co_await decrypting;
            // Not this patient's date: the field is offered empty, as for typing.
            if (const auto* failed = std::get_if<WorkflowNoctaV3>(&state());
                failed && !failed->decryptedData) {
                // Only the password is named, so the error and message that decrypt() published
                // stay visible.
                publish(failed->copyWith({.password = QString()}));
            }
        }
    } else if (opened.keyMissing) {
        m_reader = opened.reader;
        // Tells the holder that openAgain() followed by open() is worthwhile once a key pair has
        // been stored.
        m_waitsForKeyPair = true;
        publish(withStatus(state(), {.error = true, .message = noPrivateKeyMessage, .loading = false}));
    } else {
        // May still be set from an earlier opening that lacked the key pair; with the spreadsheet
        // decrypted nothing needs it.
        m_reader.reset();
        WorkflowNoctaV4 decrypted;
        decrypted.filePath = m_path;
        // Read without a check: an Opened that is neither a password container nor short of its
        // key is taken to carry a spreadsheet.
        decrypted.decryptedData = *opened.spreadsheet;
        publish(decrypted);
    }
    // Comes after the patient's birth date was tried, so opened() covers that attempt too.
    finishOpening();
}

// Only prepares: the caller still has to run open(). A promise that is still unfinished is kept,
// so those already waiting are released by the coming opening.
void ContainerCubit::openAgain() {
    m_waitsForKeyPair = false;
    if (m_opened->future().isFinished()) {
        m_opened = started();
    }
    publish(opening());
}

// --- Decrypting and saving --------------------------------------------------------------------

void ContainerCubit::setPassword(const QString& text) {
    // The text is stored as typed and checked only in decrypt(); a state without a password field
    // ignores the call.
    if (const auto* chosen = std::get_if<WorkflowNoctaV3>(&state())) {
        publish(chosen->copyWith({.password = text}));
    }
}

QCoro::Task<void> ContainerCubit::decrypt() {
    auto self = keepAlive();
    // Points into the current state, so it must not be used once another state has been published;
    // after the wait below the state is looked up again.
    const auto* chosen = std::get_if<WorkflowNoctaV3>(&state());
    if (chosen == nullptr || !m_reader) {
        co_return;
    }
    // The container's password is the date exactly as "TT.MM.JJJJ"; a text that is no date is
    // not tried, so the physician learns the form instead of reading "Passwort falsch?".
    const std::optional<QString> birthDate = normalisedBirthDate(chosen->password);
    // "1.2.1990" goes on as "01.02.1990", while "1.2.90" stops here because of its two-digit year.
    if (!birthDate) {
        publish(chosen->copyWith({.error = true, .loading = false, .message = birthDateFormatMessage}));
        co_return;
    }
    // From what was read when the container was opened: the file may have gone since.
    std::optional<QByteArray> decrypted;
    try {
        auto decrypting = m_deps.containers->decryptWithPassword(m_reader, *birthDate);
        decrypted = co_await decrypting;
    } catch (...) {
        // Any failure here reads as a wrong birth date.
    }
    // Success also resets error and message, so the complaint about an earlier wrong date
    // disappears.
    const WorkflowNoctaV3::Changes outcome =
        decrypted
            ? WorkflowNoctaV3::Changes{.decryptedData = decrypted,
                                       .error = false,
                                       .loading = false,
                                       .message = QString()}
            : WorkflowNoctaV3::Changes{.error = true, .loading = false, .message = wrongPasswordMessage};
    // Applied to the container as it is now: the physician may have typed on meanwhile.
    if (const auto* stillChosen = std::get_if<WorkflowNoctaV3>(&state())) {
        publish(stillChosen->copyWith(outcome));
    }
}

// Only stores the wish; writeTo() acts on it after a successful write. Before the container is
// open the call does nothing.
void ContainerCubit::setOverrideDefault(bool flag) {
    if (const auto* chosen = std::get_if<WorkflowNoctaV3>(&state())) {
        publish(chosen->copyWith({.overrideDefault = flag}));
    } else if (const auto* opened = std::get_if<WorkflowNoctaV4>(&state())) {
        publish(opened->copyWith({.overrideDefault = flag}));
    }
}

std::optional<QByteArray> ContainerCubit::savableData() const {
    std::optional<QByteArray> data = decryptedDataOf(state());
    // Zero bytes count as no spreadsheet, which keeps canSave and canHandOver() false.
    if (data && data->isEmpty()) {
        return std::nullopt;
    }
    return data;
}

QCoro::Task<void> ContainerCubit::saveFile() {
    auto self = keepAlive();
    if (!decryptedDataOf(state())) {
        co_return;
    }
    const QString filePath = fieldsOf(state()).filePath;
    const QString name = _outputFileName(filePath);
    const Settings settings = co_await m_deps.settings->get();
    QString folder = settings.defaultExportFilePath.value_or(QString());
    // An empty setting counts as unset, and the dialog then starts beside the container.
    if (folder.isEmpty()) {
        folder = folderOf(filePath);
    }

    SaveFileRequest request;
    request.title = QStringLiteral("Speicherort auswählen");
    // For "C:\a\Tagebuch.nocta" this proposes "Tagebuch.xlsx".
    request.proposedName = name + xlsxEnding;
    request.initialFolder = folder;
    request.filters = {{QStringLiteral("All Files"), {QStringLiteral("*.*")}}};
    // The suffix goes without its dot, as "xlsx".
    request.defaultSuffix = xlsxEnding.mid(1);
    request.confirmOverwrite = true;
    const std::optional<QString> answer = co_await m_deps.dialogs->saveFile(request);
    // Closed while the dialog was open: its spreadsheet is gone from memory and nothing is written.
    if (!answer || isClosed()) {
        co_return;
    }
    const QString target = withXlsxEnding(*answer);
    // The dialog asked about the name it answered with; nobody has asked about a name completed here.
    const QFileInfo existing(target);
    // If the answer was "Tagebuch" and "Tagebuch.xlsx" exists, the question is published and the
    // save ends here; confirmReplace() takes it up again. A folder of that name is no file to
    // replace and goes on to writeTo().
    if (target != *answer && existing.exists() && !existing.isDir()) {
        publish(withReplaceTarget(state(), target));
        co_return;
    }
    auto writing = writeTo(target, true);
    co_await writing;
}

QCoro::Task<void> ContainerCubit::confirmReplace() {
    auto self = keepAlive();
    const QString target = fieldsOf(state()).replaceTarget;
    if (target.isEmpty() || !decryptedDataOf(state())) {
        co_return;
    }
    // Cleared before the write, so that the question disappears and a second confirmation finds no
    // target and does nothing.
    publish(withReplaceTarget(state(), QString()));
    auto writing = writeTo(target, true);
    co_await writing;
}

void ContainerCubit::declineReplace() {
    publish(withReplaceTarget(state(), QString()));
}

QCoro::Task<void> ContainerCubit::writeTo(QString target, bool mayMoveDefault) {
    auto self = keepAlive();
    std::optional<QByteArray> data = decryptedDataOf(state());
    if (!data) {
        co_return;
    }
    // The task owns its path and bytes, so a new state or a close during the write does not touch
    // them.
    auto work = [target, data = std::move(*data)] { return writeFileAtomically(target, data); };
    auto running = runInBackground(BackgroundPriority::low, std::move(work));
    BackgroundOutcome<FileWriteFailure> written = co_await running;
    const FileWriteFailure failure = written.take();
    // Closing does not stop a write that is already running; the file may exist, but no state is
    // published and the default folder stays.
    if (isClosed()) {
        co_return;
    }
    if (failure != FileWriteFailure::none) {
        publish(withStatus(
            state(), {.error = true, .message = saveFailedMessageFor(failure, target), .loading = false}));
        co_return;
    }
    // Only after a successful write, so a folder that could not be written to does not become the
    // default. The flag is read now, so a change made during the write counts.
    if (mayMoveDefault && fieldsOf(state()).overrideDefault) {
        const Settings settings = co_await m_deps.settings->get();
        const QString savedIn = folderOf(target);
        const Settings updated = settings.copyWith([savedIn] { return std::optional<QString>(savedIn); });
        co_await m_deps.settings->save(updated);
    }
    // A savedPath that is not empty is what makes canOpenSaved true; it holds the completed name,
    // not the dialog's answer.
    publish(withStatus(state(),
                       {.error = false, .message = savedMessage, .loading = false, .savedPath = target}));
}

void ContainerCubit::openSavedFile() {
    openSaved(fieldsOf(state()).savedPath, openSavedFileFailedMessage);
}

void ContainerCubit::openSavedFolder() {
    const QString saved = fieldsOf(state()).savedPath;
    // folderOf() turns an empty path into ".", so the empty path is passed on as it is and
    // openSaved() does nothing.
    openSaved(saved.isEmpty() ? QString() : folderOf(saved), openSavedFolderFailedMessage);
}

void ContainerCubit::openSaved(const QString& path, const char* failedMessage) {
    if (path.isEmpty()) {
        return;
    }
    // Moved or deleted since it was saved, or no program for it: said in the status line. The
    // saved file stays offered, since the other button (its folder, or the file) may still work.
    if (!m_deps.urls->openLocalFile(QUrl::fromLocalFile(path))) {
        // loading and savedPath are carried over unchanged, since this error concerns neither.
        const WorkflowFields& fields = fieldsOf(state());
        publish(withStatus(state(), {.error = true,
                                     .message = failedMessage,
                                     .loading = fields.loading,
                                     .savedPath = fields.savedPath}));
    }
}

// loading is kept because the container may be in the middle of opening when the message arrives.
void ContainerCubit::tell(const QString& message) {
    publish(withStatus(state(), {.error = true, .message = message, .loading = fieldsOf(state()).loading}));
}

// --- The practice software -------------------------------------------------------------------

bool ContainerCubit::canHandOver() const {
    // handedOver rules out a second handover of the same spreadsheet, and m_handingOver covers the
    // time until that field is set.
    return m_patient && m_connected && !m_handingOver && savableData() && !fieldsOf(state()).handedOver &&
           !fieldsOf(state()).loading;
}

QCoro::Task<void> ContainerCubit::handToPractice() {
    auto self = keepAlive();
    std::optional<QByteArray> data = savableData();
    // Guards the call itself: a second press while a handover is running ends here.
    if (!data || !m_patient || !m_deps.gdt || fieldsOf(state()).loading || m_handingOver) {
        co_return;
    }
    // Said in the status line: an unread earlier result is waited for, for seconds.
    m_handingOver = true;
    // Published after m_handingOver is set, so canHandOver() is already false when QML reads it
    // again.
    publish(withStatus(state(), {.error = false, .message = handingOverMessage, .loading = false}));
    // The settings and the folder follow once they are read; the time is that of the request, not
    // of the end of the waits.
    HandOver order{.request = *m_patient,
                   .settings = {},
                   .exportFolder = {},
                   .spreadsheet = std::move(*data),
                   .finding = QStringLiteral("Schlaftagebuch"),
                   .at = QDateTime::currentDateTime()};
    QString failure;
    try {
        order.settings = co_await m_deps.gdt->get();
    } catch (...) {
        // Noted instead of returning, so that m_handingOver is reset below; a set failure skips
        // the background work.
        failure = QStringLiteral("Die Einstellungen der Praxissoftware ließen sich nicht lesen.");
    }
    const Settings settings = co_await m_deps.settings->get();
    // Without a default export folder the spreadsheet goes beside its container, as "Alle
    // speichern" does.
    order.exportFolder = settings.defaultExportFilePath.value_or(QString());
    if (order.exportFolder.isEmpty()) {
        order.exportFolder = folderOf(m_path);
    }
    HandedOver handed;
    if (failure.isEmpty()) {
        // The pair carries the result or the text of the failure; an empty text stands for
        // success. Exceptions become text here, so a reason known to GdtExchangeException reaches
        // the status line.
        auto work = [order = std::move(order)]() -> std::pair<HandedOver, QString> {
            try {
                return {handOver(order), QString()};
            } catch (const GdtExchangeException& e) {
                return {{}, e.message()};
            } catch (...) {
                return {{}, QStringLiteral("Die Übergabe an die Praxissoftware ist fehlgeschlagen.")};
            }
        };
        auto running = runInBackground(BackgroundPriority::low, std::move(work));
        BackgroundOutcome<std::pair<HandedOver, QString>> outcome = co_await running;
        std::tie(handed, failure) = outcome.take();
    }
    // Reset before the outcome is published, so that a failed handover can be offered again at
    // once.
    m_handingOver = false;
    if (isClosed()) {
        co_return;
    }
    if (!failure.isEmpty()) {
        publish(withStatus(state(), {.error = true, .message = failure, .loading = false}));
        co_return;
    }
    publish(withHandedOver(state(), handed.spreadsheetPath));
}

// --- Names ------------------------------------------------------------------------------------

QString ContainerCubit::fileNameOf(const QString& path) {
    // Without a separator this is mid(0), the whole text; a path that ends in a separator gives an
    // empty name.
    return path.mid(lastSeparator(path) + 1);
}

QString ContainerCubit::_outputFileName(const QString& path) {
    // The match is case-sensitive: "a.nocta.nocta" becomes "a", but "a.NOCTA" stays whole.
    return fileNameOf(path).remove(noctaEnding);
}

QString ContainerCubit::withXlsxEnding(const QString& path) {
    return path.endsWith(xlsxEnding, Qt::CaseInsensitive) ? path : path + xlsxEnding;
}

QString ContainerCubit::saveFailedMessageFor(FileWriteFailure failure, const QString& path) {
    if (failure != FileWriteFailure::inUse) {
        return QString::fromUtf8(saveFailedMessage);
    }
    return QStringLiteral(
               "Die Datei „%1“ ist in einem anderen Programm geöffnet. Bitte schließen Sie sie und "
               "versuchen Sie es erneut.")
        .arg(fileNameOf(path));
}

QString ContainerCubit::folderOf(const QString& path) {
    const qsizetype separator = lastSeparator(path);
    if (separator < 0) {
        // A bare name such as "a.nocta" lies in the current folder.
        return QStringLiteral(".");
    }
    // A root keeps its separator: "/" and "C:\".
    if (separator == 0 || (separator == 2 && path.at(1) == QLatin1Char(':'))) {
        // "C:\a.nocta" has its separator at 2 and gives "C:\"; a plain "C:" would mean the drive's
        // current folder on Windows.
        return path.left(separator + 1);
    }
    // "C:\Export\a.xlsx" gives "C:\Export".
    return path.left(separator);
}

} // namespace dormelo
