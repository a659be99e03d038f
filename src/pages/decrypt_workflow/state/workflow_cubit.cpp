#include "pages/decrypt_workflow/state/workflow_cubit.h"

#include "core/errors.h"
#include "core/fire_and_forget.h"
#include "core/run_in_background.h"
#include "pages/decrypt_workflow/state/birth_date.h"
#include "platform/atomic_file.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace dormelo {
namespace {

const QString noctaEnding = QStringLiteral(".nocta");
const QString xlsxEnding = QStringLiteral(".xlsx");

WorkflowState failedOpening(const WorkflowState& state) {
    return withStatus(state, {.error = true, .message = WorkflowCubit::openFailedMessage, .loading = false});
}

Workflow opening() {
    Workflow state;
    state.loading = true;
    return state;
}

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

bool isContainerPath(const QString& path) {
    return !path.isEmpty() && path.endsWith(noctaEnding);
}

// The spreadsheet worth writing: there and not empty.
std::optional<QByteArray> savableDataOf(const WorkflowState& state) {
    std::optional<QByteArray> data = decryptedDataOf(state);
    if (data && data->isEmpty()) {
        return std::nullopt;
    }
    return data;
}

} // namespace

WorkflowCubit::WorkflowCubit(std::shared_ptr<SettingsRepository> settings,
                             std::shared_ptr<KeyManagementRepository> keys,
                             std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<UrlLauncher> urls)
    : Cubit(Workflow{})
    , m_keys(keys)
    , m_settings(std::move(settings))
    , m_dialogs(std::move(dialogs))
    , m_urls(std::move(urls))
    , m_containers(std::make_shared<ContainerRepository>(std::move(keys))) {
    // Removed when the holder closes, and at the latest when it goes: the key store outlives it.
    m_keysListener = m_keys->addKeysStoredListener([this] { onKeysStored(); });
}

WorkflowCubit::~WorkflowCubit() {
    stopListeningForKeys();
    for (auto& [id, promise] : m_settled) {
        promise->finish();
    }
}

void WorkflowCubit::onClosed() {
    stopListeningForKeys();
    m_listListeners.clear();
    // Whoever waits for an opening goes on; what is still running publishes into the void.
    m_queue.clear();
    const auto settled = std::exchange(m_settled, {});
    for (const auto& [id, promise] : settled) {
        promise->finish();
    }
}

void WorkflowCubit::stopListeningForKeys() {
    if (m_keysListener != 0) {
        m_keys->removeKeysStoredListener(m_keysListener);
        m_keysListener = 0;
    }
}

// --- The list ---------------------------------------------------------------------------------

int WorkflowCubit::listenToContainers(std::function<void(const WorkflowList&)> listener) {
    return m_listListeners.add(std::move(listener));
}

void WorkflowCubit::unlistenContainers(int id) {
    m_listListeners.remove(id);
}

WorkflowEntry* WorkflowCubit::entry(int id) {
    auto found = std::find_if(m_list.entries.begin(), m_list.entries.end(),
                              [id](const WorkflowEntry& e) { return e.id == id; });
    return found == m_list.entries.end() ? nullptr : &*found;
}

WorkflowState WorkflowCubit::shown() const {
    const WorkflowEntry* selected = m_list.find(m_list.selectedId);
    const WorkflowState& state = selected ? selected->state : m_nothingSelected;
    return m_picking ? withStatus(state, {.loading = true}) : state;
}

void WorkflowCubit::showSelected() {
    publish(shown());
}

void WorkflowCubit::changed() {
    if (!isClosed()) {
        m_listListeners.notify(m_list);
    }
}

bool WorkflowCubit::update(int id, WorkflowState state) {
    WorkflowEntry* found = entry(id);
    if (found == nullptr || isClosed()) {
        return false;
    }
    if (found->state == state) {
        return true;
    }
    found->state = std::move(state);
    if (id == m_list.selectedId) {
        showSelected();
    }
    changed();
    return true;
}

void WorkflowCubit::setNotice(const QString& notice) {
    if (m_list.notice != notice) {
        m_list.notice = notice;
        changed();
    }
}

void WorkflowCubit::select(int id) {
    if (id == m_list.selectedId || m_list.find(id) == nullptr) {
        return;
    }
    m_list.selectedId = id;
    showSelected();
    changed();
}

bool WorkflowCubit::forget(int id) {
    m_readers.erase(id);
    m_waitingForKeys.erase(id);
    std::erase(m_queue, id);
    std::erase_if(m_saveAllPlan, [id](const auto& item) { return item.first == id; });
    settle(id);
    if (m_list.saveAllQuestion.entryId != id) {
        return false;
    }
    m_list.saveAllQuestion = {};
    m_saveAllFrontAllowed = false;
    return true;
}

void WorkflowCubit::closeContainer(int id) {
    const auto found = std::find_if(m_list.entries.begin(), m_list.entries.end(),
                                    [id](const WorkflowEntry& e) { return e.id == id; });
    if (found == m_list.entries.end()) {
        return;
    }
    const auto index = found - m_list.entries.begin();
    m_list.entries.erase(found);
    const bool askedAbout = forget(id);
    if (m_list.selectedId == id) {
        // The neighbour that takes its place, or the one before it at the end of the list.
        if (m_list.entries.empty()) {
            m_list.selectedId = 0;
            m_nothingSelected = Workflow{};
        } else {
            const auto next = std::min<std::ptrdiff_t>(index, std::ssize(m_list.entries) - 1);
            m_list.selectedId = m_list.entries[static_cast<std::size_t>(next)].id;
        }
    }
    showSelected();
    changed();
    if (askedAbout) {
        // As if skipped: "Alle speichern" goes on with the next container.
        fireAndForget(continueSaveAll());
    }
}

// --- Opening ----------------------------------------------------------------------------------

std::vector<int> WorkflowCubit::addEntries(const QStringList& paths) {
    std::vector<int> ids;
    bool askedAbout = false;
    for (const QString& path : paths) {
        const int id = ++m_lastId;
        WorkflowEntry added{.id = id, .filePath = path, .state = opening()};
        auto listed = std::find_if(m_list.entries.begin(), m_list.entries.end(),
                                   [&path](const WorkflowEntry& e) { return e.filePath == path; });
        if (listed != m_list.entries.end()) {
            // Opened anew in its place: whatever the old entry still had running is dropped.
            const int old = listed->id;
            askedAbout = forget(old) || askedAbout;
            if (m_list.selectedId == old) {
                m_list.selectedId = id;
            }
            std::erase(ids, old);
            *listed = std::move(added);
        } else {
            m_list.entries.push_back(std::move(added));
        }
        ids.push_back(id);
    }
    if (!ids.empty()) {
        m_list.selectedId = ids.front();
        m_nothingSelected = Workflow{};
    }
    if (askedAbout) {
        fireAndForget(continueSaveAll());
    }
    return ids;
}

void WorkflowCubit::enqueue(int id) {
    if (!m_settled.contains(id)) {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_settled.emplace(id, std::move(promise));
    }
    m_queue.push_back(id);
    if (!m_opening) {
        fireAndForget(openQueued());
    }
}

void WorkflowCubit::settle(int id) {
    const auto found = m_settled.find(id);
    if (found != m_settled.end()) {
        const std::shared_ptr<QPromise<void>> promise = found->second;
        m_settled.erase(found);
        promise->finish();
    }
}

QCoro::Task<void> WorkflowCubit::waitUntilSettled(std::vector<int> ids) {
    auto self = keepAlive();
    for (const int id : ids) {
        const auto found = m_settled.find(id);
        if (found == m_settled.end()) {
            continue;
        }
        QFuture<void> settled = found->second->future();
        co_await settled;
    }
}

// One container after another: each decryption already uses every core for its RSA blocks.
QCoro::Task<void> WorkflowCubit::openQueued() {
    auto self = keepAlive();
    m_opening = true;
    while (!m_queue.empty() && !isClosed()) {
        const int id = m_queue.front();
        m_queue.pop_front();
        auto step = openEntry(id);
        co_await step;
        settle(id);
    }
    m_containers->forgetKeys();
    m_opening = false;
}

QCoro::Task<void> WorkflowCubit::openEntry(int id) {
    auto self = keepAlive();
    const WorkflowEntry* queued = entry(id);
    if (queued == nullptr) {
        co_return;
    }
    const QString path = queued->filePath;

    // A container that waited for a key pair opens from what was read of it.
    std::shared_ptr<const NoctaReader> waited;
    if (const auto kept = m_readers.find(id); kept != m_readers.end()) {
        waited = kept->second;
    }
    ContainerRepository::Opened opened;
    try {
        auto opening = waited ? m_containers->open(waited) : m_containers->open(path);
        opened = co_await opening;
    } catch (...) {
        if (const WorkflowEntry* current = entry(id)) {
            update(id, failedOpening(current->state));
        }
        co_return;
    }
    const WorkflowEntry* current = entry(id);
    if (current == nullptr) {
        co_return;
    }
    if (opened.isPasswordContainer()) {
        m_readers[id] = opened.reader;
        WorkflowNoctaV3 chosen;
        chosen.filePath = path;
        update(id, chosen);
    } else if (opened.keyMissing) {
        m_readers[id] = opened.reader;
        m_waitingForKeys.insert(id);
        update(id,
               withStatus(current->state, {.error = true, .message = noPrivateKeyMessage, .loading = false}));
    } else {
        m_readers.erase(id);
        WorkflowNoctaV4 decrypted;
        decrypted.filePath = path;
        decrypted.decryptedData = *opened.spreadsheet;
        update(id, decrypted);
    }
}

void WorkflowCubit::onKeysStored() {
    // Every container that waited for a key pair opens now, from what was read of it.
    const std::set<int> waiting = std::exchange(m_waitingForKeys, {});
    for (const int id : waiting) {
        if (update(id, opening())) {
            enqueue(id);
        }
    }
}

QCoro::Task<void> WorkflowCubit::setFilePath(std::optional<QString> path) {
    auto self = keepAlive();
    if (!path) {
        co_return;
    }
    auto opening = openFiles({*path});
    co_await opening;
}

QCoro::Task<void> WorkflowCubit::openFiles(QStringList paths) {
    auto self = keepAlive();
    QStringList containers;
    for (const QString& path : paths) {
        if (isContainerPath(path)) {
            containers << path;
        }
    }
    if (containers.isEmpty() || isClosed()) {
        co_return;
    }
    const std::vector<int> ids = addEntries(containers);
    m_list.notice.clear();
    showSelected();
    changed();
    for (const int id : ids) {
        enqueue(id);
    }
    auto settled = waitUntilSettled(ids);
    co_await settled;
}

QCoro::Task<void> WorkflowCubit::openFilePicker() {
    auto self = keepAlive();
    m_picking = true;
    showSelected();
    OpenFileRequest request;
    request.filters = {{QStringLiteral("Files"), {QStringLiteral("*.nocta")}}};
    const QStringList chosen = co_await m_dialogs->openFiles(request);
    m_picking = false;
    // The dialog lets the physician type any name; one that is not a container is ignored.
    QStringList containers;
    for (const QString& path : chosen) {
        if (isContainerPath(path)) {
            containers << path;
        }
    }
    if (containers.isEmpty()) {
        showSelected();
        co_return;
    }
    fireAndForget(openFiles(containers));
    if (containers.size() < chosen.size()) {
        setNotice(QString::fromUtf8(onlyContainersMessage));
    }
}

QCoro::Task<void> WorkflowCubit::openDropped(QStringList paths) {
    auto self = keepAlive();
    // Like the file choice, a drop is not taken while the file dialog is open.
    if (m_picking) {
        co_return;
    }
    QStringList containers;
    for (const QString& path : paths) {
        if (isContainerPath(path)) {
            containers << path;
        }
    }
    if (paths.size() <= 1 && containers.isEmpty()) {
        // What is open stays open; only the status line tells what went wrong.
        const QString refused = QString::fromUtf8(dropRefusedMessage);
        if (m_list.entries.size() > 1) {
            setNotice(refused);
            co_return;
        }
        if (const WorkflowEntry* selected = m_list.find(m_list.selectedId)) {
            const bool loading = fieldsOf(selected->state).loading;
            update(selected->id,
                   withStatus(selected->state, {.error = true, .message = refused, .loading = loading}));
        } else {
            m_nothingSelected =
                withStatus(m_nothingSelected, {.error = true, .message = refused, .loading = false});
            showSelected();
        }
        co_return;
    }
    const QString notice =
        containers.size() < paths.size() ? QString::fromUtf8(onlyContainersMessage) : QString();
    if (containers.isEmpty()) {
        setNotice(notice);
        co_return;
    }
    auto opening = openFiles(containers);
    // Set after the new entries went in: they clear the notice of an earlier drop.
    setNotice(notice);
    co_await opening;
}

// --- One container ----------------------------------------------------------------------------

void WorkflowCubit::setPassword(const QString& text) {
    const WorkflowEntry* selected = m_list.find(m_list.selectedId);
    if (selected == nullptr) {
        return;
    }
    if (const auto* chosen = std::get_if<WorkflowNoctaV3>(&selected->state)) {
        update(selected->id, chosen->copyWith({.password = text}));
    }
}

QCoro::Task<void> WorkflowCubit::decrypt() {
    auto self = keepAlive();
    const WorkflowEntry* selected = m_list.find(m_list.selectedId);
    const auto* chosen = selected ? std::get_if<WorkflowNoctaV3>(&selected->state) : nullptr;
    const auto kept = selected ? m_readers.find(selected->id) : m_readers.end();
    if (chosen == nullptr || kept == m_readers.end()) {
        co_return;
    }
    const int id = selected->id;
    // The container's password is the date exactly as "TT.MM.JJJJ"; a text that is no date is
    // not tried, so the physician learns the form instead of reading "Passwort falsch?".
    const std::optional<QString> birthDate = normalisedBirthDate(chosen->password);
    if (!birthDate) {
        update(id, chosen->copyWith({.error = true, .loading = false, .message = birthDateFormatMessage}));
        co_return;
    }

    // From what was read when the container was opened: the file may have gone since.
    std::optional<QByteArray> decrypted;
    try {
        auto decrypting = m_containers->decryptWithPassword(kept->second, *birthDate);
        decrypted = co_await decrypting;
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
    // for a container closed or opened anew meanwhile is dropped.
    const WorkflowEntry* current = entry(id);
    const auto* stillChosen = current ? std::get_if<WorkflowNoctaV3>(&current->state) : nullptr;
    if (stillChosen != nullptr) {
        update(id, stillChosen->copyWith(outcome));
    }
}

void WorkflowCubit::setOverrideDefault(bool flag) {
    const WorkflowEntry* selected = m_list.find(m_list.selectedId);
    if (selected == nullptr) {
        return;
    }
    if (const auto* chosen = std::get_if<WorkflowNoctaV3>(&selected->state)) {
        update(selected->id, chosen->copyWith({.overrideDefault = flag}));
    } else if (const auto* opened = std::get_if<WorkflowNoctaV4>(&selected->state)) {
        update(selected->id, opened->copyWith({.overrideDefault = flag}));
    }
}

QCoro::Task<void> WorkflowCubit::saveFile() {
    auto self = keepAlive();
    const WorkflowEntry* selected = m_list.find(m_list.selectedId);
    const std::optional<QByteArray> data = selected ? decryptedDataOf(selected->state) : std::nullopt;
    if (!data) {
        co_return;
    }
    const int id = selected->id;
    const QString filePath = fieldsOf(selected->state).filePath;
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
    // Closed while the dialog was open: its spreadsheet is gone from memory and nothing is written.
    const WorkflowEntry* current = entry(id);
    if (!answer || current == nullptr) {
        co_return;
    }
    const QString target = withXlsxEnding(*answer);
    // The dialog asked about the name it answered with; nobody has asked about a name completed here.
    const QFileInfo existing(target);
    if (target != *answer && existing.exists() && !existing.isDir()) {
        update(id, withReplaceTarget(current->state, target));
        co_return;
    }
    auto writing = writeTo(id, target, *data, true);
    co_await writing;
}

int WorkflowCubit::askingEntry() const {
    const WorkflowEntry* selected = m_list.find(m_list.selectedId);
    if (selected != nullptr && !fieldsOf(selected->state).replaceTarget.isEmpty()) {
        return selected->id;
    }
    for (const WorkflowEntry& e : m_list.entries) {
        if (!fieldsOf(e.state).replaceTarget.isEmpty()) {
            return e.id;
        }
    }
    return 0;
}

QCoro::Task<void> WorkflowCubit::confirmReplace() {
    auto self = keepAlive();
    const int id = askingEntry();
    const WorkflowEntry* asking = m_list.find(id);
    if (asking == nullptr) {
        co_return;
    }
    const QString target = fieldsOf(asking->state).replaceTarget;
    const std::optional<QByteArray> data = decryptedDataOf(asking->state);
    if (!data) {
        co_return;
    }
    update(id, withReplaceTarget(asking->state, QString()));
    auto writing = writeTo(id, target, *data, true);
    co_await writing;
}

void WorkflowCubit::declineReplace() {
    if (const WorkflowEntry* asking = m_list.find(askingEntry())) {
        update(asking->id, withReplaceTarget(asking->state, QString()));
    }
}

QCoro::Task<void> WorkflowCubit::writeTo(int id, QString target, QByteArray data, bool mayMoveDefault) {
    auto self = keepAlive();
    auto work = [target, data = std::move(data)] { return writeFileAtomically(target, data); };
    auto running = runInBackground(BackgroundPriority::low, std::move(work));
    const FileWriteFailure failure = (co_await running).take();
    const WorkflowEntry* written = entry(id);
    if (written == nullptr) {
        co_return;
    }
    if (failure != FileWriteFailure::none) {
        update(id, withStatus(
                       written->state,
                       {.error = true, .message = saveFailedMessageFor(failure, target), .loading = false}));
        co_return;
    }
    if (mayMoveDefault && fieldsOf(written->state).overrideDefault) {
        const Settings settings = co_await m_settings->get();
        const QString savedIn = folderOf(target);
        const Settings updated = settings.copyWith([savedIn] { return std::optional<QString>(savedIn); });
        co_await m_settings->save(updated);
    }
    if (const WorkflowEntry* saved = entry(id)) {
        update(id,
               withStatus(saved->state,
                          {.error = false, .message = savedMessage, .loading = false, .savedPath = target}));
    }
}

void WorkflowCubit::openSavedFile() {
    const QString saved = fieldsOf(shown()).savedPath;
    openSaved(saved, openSavedFileFailedMessage);
}

void WorkflowCubit::openSavedFolder() {
    const QString saved = fieldsOf(shown()).savedPath;
    openSaved(saved.isEmpty() ? QString() : folderOf(saved), openSavedFolderFailedMessage);
}

void WorkflowCubit::openSaved(const QString& path, const char* failedMessage) {
    const WorkflowEntry* selected = m_list.find(m_list.selectedId);
    if (path.isEmpty() || selected == nullptr) {
        return;
    }
    // Moved or deleted since it was saved, or no program for it: said in the status line. The
    // saved file stays offered, since the other button (its folder, or the file) may still work.
    if (!m_urls->openLocalFile(QUrl::fromLocalFile(path))) {
        const WorkflowFields& fields = fieldsOf(selected->state);
        update(selected->id, withStatus(selected->state, {.error = true,
                                                          .message = failedMessage,
                                                          .loading = fields.loading,
                                                          .savedPath = fields.savedPath}));
    }
}

// --- Alle speichern ---------------------------------------------------------------------------

QCoro::Task<void> WorkflowCubit::saveAll() {
    auto self = keepAlive();
    if (m_list.savingAll) {
        co_return;
    }
    m_list.savingAll = true;
    changed();
    const Settings settings = co_await m_settings->get();
    const QString defaultFolder = settings.defaultExportFilePath.value_or(QString());
    m_saveAllPlan.clear();
    m_saveAllFrontAllowed = false;
    for (const WorkflowEntry& e : m_list.entries) {
        if (!savableDataOf(e.state)) {
            continue;
        }
        const QString folder = defaultFolder.isEmpty() ? folderOf(e.filePath) : defaultFolder;
        const QString target = QDir(folder).filePath(_outputFileName(e.filePath) + xlsxEnding);
        // Written there already, with the same bytes: nothing to ask and nothing to write.
        if (fieldsOf(e.state).savedPath == target && QFileInfo::exists(target)) {
            continue;
        }
        m_saveAllPlan.emplace_back(e.id, target);
    }
    auto writing = continueSaveAll();
    co_await writing;
}

QCoro::Task<void> WorkflowCubit::continueSaveAll() {
    auto self = keepAlive();
    while (!m_saveAllPlan.empty() && !isClosed()) {
        const auto [id, target] = m_saveAllPlan.front();
        const WorkflowEntry* next = entry(id);
        const std::optional<QByteArray> data = next ? savableDataOf(next->state) : std::nullopt;
        if (!data) {
            m_saveAllPlan.pop_front();
            continue;
        }
        const QFileInfo existing(target);
        if (!m_saveAllFrontAllowed && existing.exists() && !existing.isDir()) {
            m_list.saveAllQuestion = {.entryId = id, .target = target};
            changed();
            co_return;
        }
        m_saveAllPlan.pop_front();
        m_saveAllFrontAllowed = false;
        auto writing = writeTo(id, target, *data, false);
        co_await writing;
    }
    finishSaveAll();
}

void WorkflowCubit::finishSaveAll() {
    m_saveAllPlan.clear();
    m_saveAllFrontAllowed = false;
    if (m_list.savingAll || m_list.saveAllQuestion.entryId != 0) {
        m_list.savingAll = false;
        m_list.saveAllQuestion = {};
        changed();
    }
}

QCoro::Task<void> WorkflowCubit::answerSaveAll(SaveAllAnswer answer) {
    auto self = keepAlive();
    if (m_list.saveAllQuestion.entryId == 0 || m_saveAllPlan.empty()) {
        co_return;
    }
    m_list.saveAllQuestion = {};
    switch (answer) {
    case SaveAllAnswer::cancel:
        finishSaveAll();
        co_return;
    case SaveAllAnswer::skip:
        m_saveAllPlan.pop_front();
        break;
    case SaveAllAnswer::replace:
        m_saveAllFrontAllowed = true;
        break;
    }
    changed();
    auto writing = continueSaveAll();
    co_await writing;
}

// --- Names ------------------------------------------------------------------------------------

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
