#include "pages/decrypt_workflow/state/workflow_cubit.h"

#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "pages/decrypt_workflow/state/birth_date.h"
#include "pages/decrypt_workflow/state/run_in_background.h"
#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <span>
#include <vector>

namespace dormelo {
namespace {

const QString noctaEnding = QStringLiteral(".nocta");
const QString xlsxEnding = QStringLiteral(".xlsx");

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(file.errorString().toStdString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException(file.errorString().toStdString());
    }
    return bytes;
}

std::span<const std::uint8_t> asBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

QByteArray toByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A container as read from disk, with what its hull says it is.
struct OpenedFile {
    QByteArray bytes;
    bool publicKey = false;
};

WorkflowState failedOpening(const WorkflowState& state) {
    return withStatus(state, {.error = true, .message = WorkflowCubit::openFailedMessage, .loading = false});
}

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

} // namespace

WorkflowCubit::WorkflowCubit(std::shared_ptr<SettingsRepository> settings,
                             std::shared_ptr<KeyManagementRepository> keys,
                             std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<UrlLauncher> urls)
    : Cubit(Workflow{})
    , m_keys(std::move(keys))
    , m_settings(std::move(settings))
    , m_dialogs(std::move(dialogs))
    , m_urls(std::move(urls)) {
    // Removed when the holder closes, and at the latest when it goes: the key store outlives it.
    m_keysListener = m_keys->addKeysStoredListener([this] { onKeysStored(); });
}

WorkflowCubit::~WorkflowCubit() {
    stopListeningForKeys();
}

void WorkflowCubit::onClosed() {
    stopListeningForKeys();
}

void WorkflowCubit::stopListeningForKeys() {
    if (m_keysListener != 0) {
        m_keys->removeKeysStoredListener(m_keysListener);
        m_keysListener = 0;
    }
}

void WorkflowCubit::onKeysStored() {
    // Only while the screen still says that the key pair is missing; a container chosen since, or
    // another message, means the physician has moved on.
    const auto* plain = std::get_if<Workflow>(&state());
    if (m_waitingForKeys.isEmpty() || plain == nullptr || plain->message != noPrivateKeyMessage) {
        return;
    }
    fireAndForget(setFilePath(m_waitingForKeys));
}

QCoro::Task<void> WorkflowCubit::setFilePath(std::optional<QString> path) {
    auto self = keepAlive();
    if (!path || path->isEmpty() || !path->endsWith(noctaEnding)) {
        co_return;
    }
    m_waitingForKeys.clear();
    Workflow opening;
    opening.loading = true;
    publish(opening);

    // The kind comes first: only a public-key container needs the private key, so a password
    // container opens without a key pair and without asking the keyring.
    OpenedFile file;
    try {
        const NoctaRepository& nocta = m_nocta;
        auto work = [&nocta, path = *path] {
            QByteArray bytes = readWholeFile(path);
            const bool publicKey = nocta.isPublicKeyContainer(asBytes(bytes));
            return OpenedFile{std::move(bytes), publicKey};
        };
        auto running = startInBackground(std::move(work));
        file = (co_await running).take();
    } catch (...) {
        publish(failedOpening(state()));
        co_return;
    }
    if (!file.publicKey) {
        WorkflowNoctaV3 chosen;
        chosen.filePath = *path;
        publish(chosen);
        co_return;
    }

    // The current key first; a container made before the pair was replaced opens with an older one.
    std::vector<RsaPrivateKey> keys;
    try {
        keys = co_await m_keys->getDecryptionKeys();
    } catch (...) {
        publish(failedOpening(state()));
        co_return;
    }
    if (keys.empty()) {
        m_waitingForKeys = *path;
        publish(withStatus(state(), {.error = true, .message = noPrivateKeyMessage, .loading = false}));
        co_return;
    }

    try {
        const NoctaRepository& nocta = m_nocta;
        WorkflowNoctaV4 opened;
        opened.filePath = *path;
        auto work = [&nocta, bytes = std::move(file.bytes), keys = std::move(keys)] {
            return toByteArray(nocta.parseNoctaV4WithAnyKey(asBytes(bytes), keys));
        };
        auto running = startInBackground(std::move(work));
        opened.decryptedData = (co_await running).take();
        publish(opened);
    } catch (...) {
        publish(failedOpening(state()));
    }
}

QCoro::Task<void> WorkflowCubit::openFilePicker() {
    auto self = keepAlive();
    publish(withStatus(state(), {.loading = true}));
    OpenFileRequest request;
    request.filters = {{QStringLiteral("Files"), {QStringLiteral("*.nocta")}}};
    const std::optional<QString> path = co_await m_dialogs->openFile(request);
    if (!path) {
        publish(withStatus(state(), {.loading = false}));
        co_return;
    }
    fireAndForget(setFilePath(*path));
    // The dialog lets the physician type any name; one that is not a container is ignored.
    if (!path->endsWith(noctaEnding)) {
        publish(withStatus(state(), {.loading = false}));
    }
}

QCoro::Task<void> WorkflowCubit::openDropped(QStringList paths) {
    auto self = keepAlive();
    // Like the file choice, a drop is not taken while a file is being opened.
    if (fieldsOf(state()).loading) {
        co_return;
    }
    if (paths.size() != 1 || !paths.front().endsWith(noctaEnding)) {
        // What is open stays open; only the status line tells what went wrong.
        publish(withStatus(state(), {.error = true, .message = dropRefusedMessage, .loading = false}));
        co_return;
    }
    const std::optional<QString> path = paths.front();
    auto opening = setFilePath(path);
    co_await opening;
}

void WorkflowCubit::setPassword(const QString& text) {
    if (const auto* chosen = std::get_if<WorkflowNoctaV3>(&state())) {
        publish(chosen->copyWith({.password = text}));
    }
}

QCoro::Task<void> WorkflowCubit::decrypt() {
    auto self = keepAlive();
    const auto* chosen = std::get_if<WorkflowNoctaV3>(&state());
    if (chosen == nullptr) {
        co_return;
    }
    // The container's password is the date exactly as "TT.MM.JJJJ"; a text that is no date is
    // not tried, so the physician learns the form instead of reading "Passwort falsch?".
    const std::optional<QString> birthDate = normalisedBirthDate(chosen->password);
    if (!birthDate) {
        publish(chosen->copyWith({.error = true, .loading = false, .message = birthDateFormatMessage}));
        co_return;
    }
    const QString filePath = chosen->filePath;
    const QByteArray password = birthDate->toUtf8();

    QByteArray bytes;
    try {
        auto work = [filePath] { return readWholeFile(filePath); };
        auto running = startInBackground(std::move(work));
        bytes = (co_await running).take();
    } catch (const FileSystemException&) {
        // The container was moved or deleted since it was chosen: the screen stays as it is.
        co_return;
    }

    std::optional<QByteArray> decrypted;
    try {
        const NoctaRepository& nocta = m_nocta;
        auto work = [&nocta, bytes, password] {
            return toByteArray(nocta.parseNoctaV3(asBytes(bytes), password.toStdString()));
        };
        auto running = startInBackground(std::move(work));
        decrypted = (co_await running).take();
    } catch (...) {
        // Any failure here reads as a wrong birth date.
    }
    const WorkflowNoctaV3::Changes outcome =
        decrypted
            ? WorkflowNoctaV3::Changes{.decryptedData = decrypted,
                                       .error = false,
                                       .loading = false,
                                       .message = QString()}
            : WorkflowNoctaV3::Changes{.error = true, .loading = false, .message = wrongPasswordMessage};
    // Applied to the container as it is now (the physician may have typed on meanwhile); a result
    // for a container that is no longer chosen is dropped.
    const auto* current = std::get_if<WorkflowNoctaV3>(&state());
    if (current != nullptr && current->filePath == filePath) {
        publish(current->copyWith(outcome));
    }
}

void WorkflowCubit::setOverrideDefault(bool flag) {
    if (const auto* chosen = std::get_if<WorkflowNoctaV3>(&state())) {
        publish(chosen->copyWith({.overrideDefault = flag}));
    } else if (const auto* opened = std::get_if<WorkflowNoctaV4>(&state())) {
        publish(opened->copyWith({.overrideDefault = flag}));
    }
}

QCoro::Task<void> WorkflowCubit::saveFile() {
    auto self = keepAlive();
    const std::optional<QByteArray> data = decryptedDataOf(state());
    if (!data) {
        co_return;
    }
    const QString filePath = fieldsOf(state()).filePath;
    const QString name = _outputFileName(filePath);
    const Settings settings = co_await m_settings->get();
    QString folder = settings.defaultExportFilePath.value_or(QString());
    if (folder.isEmpty()) {
        folder = folderOf(filePath);
    }

    SaveFileRequest request;
    request.title = QStringLiteral("Speicherort auswählen");
    request.proposedName = name + xlsxEnding;
    request.initialFolder = folder;
    request.filters = {{QStringLiteral("All Files"), {QStringLiteral("*.*")}}};
    request.defaultSuffix = xlsxEnding.mid(1);
    request.confirmOverwrite = true;
    const std::optional<QString> answer = co_await m_dialogs->saveFile(request);
    if (!answer) {
        co_return;
    }
    const QString target = withXlsxEnding(*answer);
    // The dialog asked about the name it answered with; nobody has asked about a name completed here.
    const QFileInfo existing(target);
    if (target != *answer && existing.exists() && !existing.isDir()) {
        publish(withReplaceTarget(state(), target));
        co_return;
    }
    co_await writeTo(target, *data);
}

QCoro::Task<void> WorkflowCubit::confirmReplace() {
    auto self = keepAlive();
    const QString target = fieldsOf(state()).replaceTarget;
    const std::optional<QByteArray> data = decryptedDataOf(state());
    if (target.isEmpty() || !data) {
        co_return;
    }
    publish(withReplaceTarget(state(), QString()));
    co_await writeTo(target, *data);
}

void WorkflowCubit::declineReplace() {
    publish(withReplaceTarget(state(), QString()));
}

QCoro::Task<void> WorkflowCubit::writeTo(QString target, QByteArray data) {
    auto self = keepAlive();
    auto work = [target, data] { return writeFileAtomically(target, data); };
    auto running = startInBackground(std::move(work));
    const FileWriteFailure failure = (co_await running).take();
    if (failure != FileWriteFailure::none) {
        publish(withStatus(
            state(), {.error = true, .message = saveFailedMessageFor(failure, target), .loading = false}));
        co_return;
    }
    if (fieldsOf(state()).overrideDefault) {
        const Settings settings = co_await m_settings->get();
        const QString savedIn = folderOf(target);
        const Settings updated = settings.copyWith([savedIn] { return std::optional<QString>(savedIn); });
        co_await m_settings->save(updated);
    }
    publish(withStatus(state(),
                       {.error = false, .message = savedMessage, .loading = false, .savedPath = target}));
}

void WorkflowCubit::openSavedFile() {
    const QString saved = fieldsOf(state()).savedPath;
    openSaved(saved, openSavedFileFailedMessage);
}

void WorkflowCubit::openSavedFolder() {
    const QString saved = fieldsOf(state()).savedPath;
    openSaved(saved.isEmpty() ? QString() : folderOf(saved), openSavedFolderFailedMessage);
}

void WorkflowCubit::openSaved(const QString& path, const char* failedMessage) {
    if (path.isEmpty()) {
        return;
    }
    // Moved or deleted since it was saved, or no program for it: said in the status line. The
    // saved file stays offered, since the other button (its folder, or the file) may still work.
    if (!m_urls->openLocalFile(QUrl::fromLocalFile(path))) {
        const WorkflowFields& shown = fieldsOf(state());
        publish(withStatus(state(), {.error = true,
                                     .message = failedMessage,
                                     .loading = shown.loading,
                                     .savedPath = shown.savedPath}));
    }
}

QString WorkflowCubit::_outputFileName(const QString& path) {
    return path.mid(lastSeparator(path) + 1).remove(noctaEnding);
}

QString WorkflowCubit::withXlsxEnding(const QString& path) {
    return path.endsWith(xlsxEnding, Qt::CaseInsensitive) ? path : path + xlsxEnding;
}

QString WorkflowCubit::saveFailedMessageFor(FileWriteFailure failure, const QString& path) {
    if (failure != FileWriteFailure::inUse) {
        return QString::fromUtf8(saveFailedMessage);
    }
    return QStringLiteral(
               "Die Datei „%1“ ist in einem anderen Programm geöffnet. Bitte schließen Sie sie und "
               "versuchen Sie es erneut.")
        .arg(path.mid(lastSeparator(path) + 1));
}

QString WorkflowCubit::folderOf(const QString& path) {
    const qsizetype separator = lastSeparator(path);
    if (separator < 0) {
        return QStringLiteral(".");
    }
    // A root keeps its separator: "/" and "C:\".
    if (separator == 0 || (separator == 2 && path.at(1) == QLatin1Char(':'))) {
        return path.left(separator + 1);
    }
    return path.left(separator);
}

} // namespace dormelo
