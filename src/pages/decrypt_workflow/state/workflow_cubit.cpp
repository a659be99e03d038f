/*
 * Keeps the list of open containers and has them opened one at a time. Paths from the command
 * line, the file dialog or a drop are filtered, put into the published list by addAndQueue and
 * worked off from m_queue by openQueued; a newly stored key pair sends waiting containers through
 * that queue again. State changes by copying it, editing the copy and publishing it, so a copy
 * taken before a wait must not be published after it. Requests have to be taken before containers
 * are added, because an entry receives its patient at that moment. Removing a container can
 * interrupt a save-all batch, which is then resumed.
 */
#include "pages/decrypt_workflow/state/workflow_cubit.h"

#include "core/fire_and_forget.h"
#include "core/run_in_background.h"
#include "repositories/gdt_exchange.h"

#include <QCoro/QCoroFuture>
#include <algorithm>

namespace dormelo {
namespace {

// The comparison is case-sensitive: "a.nocta" passes, "a.NOCTA" does not.
bool isContainerPath(const QString& path) {
    return !path.isEmpty() && path.endsWith(QStringLiteral(".nocta"));
}

// Keeps order and duplicates, so a result shorter than the input means that something was refused;
// openFilePicker and openDropped rely on that for their notice.
QStringList containerPathsOf(const QStringList& paths) {
    QStringList containers;
    for (const QString& path : paths) {
        if (isContainerPath(path)) {
            containers << path;
        }
    }
    return containers;
}

} // namespace

FileNameCase fileNameCaseOfThisSystem() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return FileNameCase::folded;
#else
    return FileNameCase::sensitive;
#endif
}

// Compares the path text exactly. Two spellings of one file count as two entries.
std::shared_ptr<ContainerCubit> WorkflowList::find(const QString& path) const {
    const auto found = std::find_if(containers.begin(), containers.end(),
                                    [&path](const auto& container) { return container->path() == path; });
    return found == containers.end() ? nullptr : *found;
}

// The loading flag is laid over a copy only, so the container's own state is untouched and shows
// again once picking is false.
WorkflowState WorkflowList::shown() const {
    const WorkflowState& state = selected ? selected->state() : nothingSelected;
    return picking ? withStatus(state, {.loading = true}) : state;
}

// A question stands while replaceTarget is not empty. After the selected container, the first in
// list order wins; nullptr means nobody asks.
std::shared_ptr<ContainerCubit> WorkflowList::asking() const {
    const auto asks = [](const std::shared_ptr<ContainerCubit>& container) {
        return container && !fieldsOf(container->state()).replaceTarget.isEmpty();
    };
    if (asks(selected)) {
        return selected;
    }
    const auto found = std::find_if(containers.begin(), containers.end(), asks);
    return found == containers.end() ? nullptr : *found;
}

// m_keys copies the pointer before m_containers moves it away. This holds because members are
// initialised in the order the class declares them, with m_keys first; moving it below
// m_containers would leave it null for the listener call.
WorkflowCubit::WorkflowCubit(std::shared_ptr<SettingsRepository> settings,
                             std::shared_ptr<KeyManagementRepository> keys,
                             std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<UrlLauncher> urls,
                             FileNameCase names, std::shared_ptr<GdtSettingsRepository> gdt)
    : Cubit(WorkflowList{})
    , m_keys(keys)
    , m_settings(std::move(settings))
    , m_dialogs(std::move(dialogs))
    , m_urls(std::move(urls))
    , m_containers(std::make_shared<ContainerRepository>(std::move(keys)))
    , m_names(names)
    , m_gdt(std::move(gdt)) {
    // Removed when the holder closes, and at the latest when it goes: the key store outlives it.
    m_keysListener = m_keys->addKeysStoredListener([this] { onKeysStored(); });
}

WorkflowCubit::~WorkflowCubit() {
    stopListeningForKeys();
}

// With the queue emptied, openQueued ends after the container it is working on.
void WorkflowCubit::onClosed() {
    stopListeningForKeys();
    m_queue.clear();
    // Whoever waits for an opening goes on; what is still running publishes into the void.
    for (const auto& container : state().containers) {
        container->close();
    }
}

// Runs from both onClosed and the destructor. Zero stands for "not registered", which makes the
// second call do nothing.
void WorkflowCubit::stopListeningForKeys() {
    if (m_keysListener != 0) {
        m_keys->removeKeysStoredListener(m_keysListener);
        m_keysListener = 0;
    }
}

// --- The list ---------------------------------------------------------------------------------

void WorkflowCubit::setNotice(const QString& notice) {
    WorkflowList list = state();
    list.notice = notice;
    publish(std::move(list));
}

// A container that has left the list meanwhile is ignored, and so is null, so selected cannot
// point outside the list.
void WorkflowCubit::select(const std::shared_ptr<ContainerCubit>& container) {
    const WorkflowList& current = state();
    if (container == current.selected || std::find(current.containers.begin(), current.containers.end(),
                                                   container) == current.containers.end()) {
        return;
    }
    WorkflowList list = current;
    list.selected = container;
    publish(std::move(list));
}

// Leaves list.containers to the caller and does not publish. On true the caller must publish the
// list and then run continueSaveAll; otherwise the batch stays stopped at a question that is gone,
// with savingAll still set.
bool WorkflowCubit::forget(WorkflowList& list, const std::shared_ptr<ContainerCubit>& container) {
    container->close();
    std::erase(m_queue, container);
    std::erase_if(m_saveAllPlan,
                  [&container](const SaveAllItem& item) { return item.container == container; });
    if (list.saveAllQuestion.container != container) {
        return false;
    }
    list.saveAllQuestion = {};
    // The permission to replace was for the item just removed; the next one in front has to ask
    // for itself.
    m_saveAllFrontAllowed = false;
    return true;
}

void WorkflowCubit::closeContainer(const std::shared_ptr<ContainerCubit>& container) {
    WorkflowList list = state();
    const auto found = std::find(list.containers.begin(), list.containers.end(), container);
    if (found == list.containers.end()) {
        return;
    }
    // The position is taken before the erase, which invalidates the iterator.
    const auto index = found - list.containers.begin();
    list.containers.erase(found);
    const bool askedAbout = forget(list, container);
    if (list.selected == container) {
        // The neighbour that takes its place, or the one before it at the end of the list.
        if (list.containers.empty()) {
            list.selected = nullptr;
            // Starts blank, so that the message of an earlier refused drop does not come back.
            list.nothingSelected = Workflow{};
        } else {
            // With A, B, C open, closing C (index 2) leaves two entries and min(2, 1) selects B;
            // closing A (index 0) selects B as well, now at index 0.
            const auto next = std::min<std::ptrdiff_t>(index, std::ssize(list.containers) - 1);
            list.selected = list.containers[static_cast<std::size_t>(next)];
        }
    }
    // Published before the batch goes on, because continueSaveAll starts from state() and would
    // otherwise still see the old question and the closed container.
    publish(std::move(list));
    if (askedAbout) {
        // As if skipped: "Alle speichern" goes on with the next container.
        fireAndForget(continueSaveAll());
    }
}

// --- Opening ----------------------------------------------------------------------------------

WorkflowCubit::Containers WorkflowCubit::addAndQueue(const QStringList& paths, WorkflowList list) {
    // The list comes by value, so a caller can pass changes of its own, such as picking switched
    // off, and have them published together with the new entries.
    const ContainerCubit::Dependencies dependencies{m_settings, m_containers, m_dialogs, m_urls, m_gdt};
    Containers added;
    bool askedAbout = false;
    for (const QString& path : paths) {
        auto container = std::make_shared<ContainerCubit>(path, dependencies);
        // The patient belongs to the container opened while it is shown.
        container->setPatient(list.patient);
        // Searches the list as it grows, so a path given twice is found too: for {a, a} the second
        // holder takes the place of the first, and one entry remains.
        const auto listed = std::find_if(list.containers.begin(), list.containers.end(),
                                         [&path](const auto& listed) { return listed->path() == path; });
        if (listed != list.containers.end()) {
            // Opened anew in its place: whatever the old holder still had running is dropped.
            const std::shared_ptr<ContainerCubit> old = *listed;
            // forget stands on the left of the || because it has to run even when askedAbout is
            // already true.
            askedAbout = forget(list, old) || askedAbout;
            if (list.selected == old) {
                list.selected = container;
            }
            // A holder replaced within this same call must not be queued or waited for.
            std::erase(added, old);
            *listed = container;
        } else {
            list.containers.push_back(container);
        }
        added.push_back(container);
    }
    if (!added.empty()) {
        list.selected = added.front();
        list.nothingSelected = Workflow{};
    }
    list.notice.clear();
    // The entries are listed before any of them is queued, since queuing can start the opening at
    // once.
    publish(std::move(list));
    if (askedAbout) {
        fireAndForget(continueSaveAll());
    }
    for (const auto& container : added) {
        enqueue(container);
    }
    return added;
}

// m_opening keeps it to one loop: while that loop runs, a new entry is only appended and gets its
// turn there.
void WorkflowCubit::enqueue(const std::shared_ptr<ContainerCubit>& container) {
    m_queue.push_back(container);
    if (!m_opening) {
        fireAndForget(openQueued());
    }
}

// One container after another: each decryption already uses every core for its RSA blocks.
QCoro::Task<void> WorkflowCubit::openQueued() {
    // Holds this object for as long as the coroutine is suspended; without it the members used
    // after a wait could be gone.
    auto self = keepAlive();
    m_opening = true;
    while (!m_queue.empty() && !isClosed()) {
        const std::shared_ptr<ContainerCubit> next = m_queue.front();
        // Taken out before the wait, so the running container is no longer in m_queue; forget
        // stops it through close() alone.
        m_queue.pop_front();
        if (next->isClosed()) {
            continue;
        }
        auto step = next->open();
        co_await step;
    }
    // Done once the queue has run dry, not after each container. Closing the holder ends the loop
    // and leads here too.
    m_containers->forgetKeys();
    m_opening = false;
}

// Takes the vector by value because the coroutine outlives the caller's copy. Waiting in turn is
// enough: it finishes when the last opening has.
QCoro::Task<void> WorkflowCubit::openingsOf(Containers containers) {
    for (const auto& container : containers) {
        QFuture<void> opened = container->opened();
        co_await opened;
    }
}

void WorkflowCubit::onKeysStored() {
    // Every container that waited for a key pair opens now, from what was read of it.
    for (const auto& container : state().containers) {
        if (container->waitsForKeyPair()) {
            container->openAgain();
            enqueue(container);
        }
    }
}

// An empty path passes here and is dropped by the filter in openFiles.
QCoro::Task<void> WorkflowCubit::setFilePath(std::optional<QString> path) {
    auto self = keepAlive();
    if (!path) {
        co_return;
    }
    auto opening = openFiles({*path});
    co_await opening;
}

QCoro::Task<void> WorkflowCubit::openAtStart(QStringList paths) {
    auto self = keepAlive();
    // A request named among the paths takes precedence: the exchange folder is then not looked at,
    // and openFiles takes the named one.
    if (m_gdt && std::none_of(paths.begin(), paths.end(), isRequestFileName)) {
        std::optional<QString> waiting;
        try {
            const GdtSettings connection = co_await m_gdt->get();
            waiting = waitingRequest(connection);
        } catch (...) {
            // Unreadable settings: the tool works alone, as without them.
        }
        if (waiting) {
            auto taking = takeRequest(*waiting);
            co_await taking;
        }
    }
    auto opening = openFiles(std::move(paths));
    co_await opening;
}

// The work captures only the path and turns its exceptions into a line of text, so it touches
// nothing of this holder on the other thread. A null patient in the pair means the request could
// not be taken.
QCoro::Task<void> WorkflowCubit::takeRequest(QString path) {
    auto self = keepAlive();
    auto work = [path]() -> std::pair<ContainerCubit::Patient, QString> {
        try {
            // The qualification is needed: the plain name would find this member function instead
            // of the free one.
            TakenRequest taken = dormelo::takeRequest(path);
            return {std::make_shared<const gdt::Request>(std::move(taken.request)), taken.warning};
        } catch (const GdtExchangeException& e) {
            return {nullptr, e.message()};
        } catch (...) {
            return {nullptr, QStringLiteral("Die Anforderung der Praxissoftware ließ sich nicht lesen.")};
        }
    };
    auto running = runInBackground(BackgroundPriority::low, std::move(work));
    BackgroundOutcome<std::pair<ContainerCubit::Patient, QString>> outcome = co_await running;
    auto [patient, line] = outcome.take();
    // The holder may have been closed during the wait; nothing is published then.
    if (isClosed()) {
        co_return;
    }
    // Set on success as well, where the line is the request's warning and replaces an older
    // notice.
    setNotice(line);
    if (patient) {
        offerPatient(std::move(patient));
    }
}

void WorkflowCubit::offerPatient(ContainerCubit::Patient patient) {
    WorkflowList list = state();
    // Patients are compared by pointer, so a second request for the same person counts as a
    // different patient.
    const auto unsent = [&list](const auto& container) {
        return container->patient() == list.patient && container->savableData() &&
               !fieldsOf(container->state()).handedOver;
    };
    if (list.patient && std::any_of(list.containers.begin(), list.containers.end(), unsent)) {
        // A further request arriving before the answer overwrites the waiting one: the latest is
        // offered.
        list.nextPatient = std::move(patient);
    } else {
        list.patient = std::move(patient);
        list.nextPatient = nullptr;
    }
    publish(std::move(list));
}

void WorkflowCubit::answerPatientQuestion(bool replace) {
    WorkflowList list = state();
    if (!list.nextPatient) {
        return;
    }
    // Changes only whom later containers are for; those already listed keep the patient they were
    // given.
    if (replace) {
        list.patient = list.nextPatient;
    }
    list.nextPatient = nullptr;
    publish(std::move(list));
}

// Also withdraws a question that is still open.
void WorkflowCubit::dropPatient() {
    WorkflowList list = state();
    list.patient = nullptr;
    list.nextPatient = nullptr;
    publish(std::move(list));
}

QString WorkflowCubit::patientName(const gdt::Request& patient) {
    QStringList name;
    // Empty parts are left out, so a missing first name leaves no trailing comma.
    for (const std::string& part : {patient.surname(), patient.firstName()}) {
        if (!part.empty()) {
            name << QString::fromStdString(part);
        }
    }
    QString line = name.join(QStringLiteral(", "));
    const QString born = QString::fromStdString(patient.birthDate());
    // Eight characters are read as day, month and year: "14031961" splits into "14", "03" and
    // "1961". A date of another length is left out of the line.
    if (born.size() == 8) {
        line += QStringLiteral(", geb. %1.%2.%3").arg(born.left(2), born.mid(2, 2), born.mid(4));
    }
    return line + QStringLiteral(" (Nr. %1)").arg(QString::fromStdString(patient.patientNumber()));
}

QCoro::Task<void> WorkflowCubit::openFiles(QStringList paths) {
    auto self = keepAlive();
    // The practice software's requests come first, so that the containers are for their patient.
    for (const QString& path : paths) {
        // isClosed is asked for each path because the holder can close while the previous request
        // is being read.
        if (isRequestFileName(path) && !isClosed()) {
            auto taking = takeRequest(path);
            co_await taking;
        }
    }
    const QStringList containers = containerPathsOf(paths);
    if (containers.isEmpty() || isClosed()) {
        co_return;
    }
    // state() is read here, after the waits above, so the entries see the patient just taken.
    auto opening = openingsOf(addAndQueue(containers, state()));
    co_await opening;
}

QCoro::Task<void> WorkflowCubit::openFilePicker() {
    auto self = keepAlive();
    WorkflowList picking = state();
    picking.picking = true;
    publish(std::move(picking));
    OpenFileRequest request;
    request.filters = {{QStringLiteral("Files"), {QStringLiteral("*.nocta")}}};
    const QStringList chosen = co_await m_dialogs->openFiles(request);
    // Read anew after the dialog: containers may have been closed or opened meanwhile, and
    // publishing the earlier copy would undo that.
    WorkflowList list = state();
    list.picking = false;
    // The dialog lets the physician type any name; one that is not a container is ignored.
    const QStringList containers = containerPathsOf(chosen);
    // A cancelled dialog comes here too; the list is still published so that picking ends.
    if (containers.isEmpty() || isClosed()) {
        publish(std::move(list));
        co_return;
    }
    addAndQueue(containers, std::move(list));
    // Set after addAndQueue, which clears the notice. Unlike openFiles, this does not wait for the
    // containers to open.
    if (containers.size() < chosen.size()) {
        setNotice(QString::fromUtf8(onlyContainersMessage));
    }
}

QCoro::Task<void> WorkflowCubit::openDropped(QStringList paths) {
    auto self = keepAlive();
    // Like the file choice, a drop is not taken while the file dialog is open.
    if (state().picking) {
        co_return;
    }
    const QStringList containers = containerPathsOf(paths);
    if (paths.size() <= 1 && containers.isEmpty()) {
        // What is open stays open; only the status line tells what went wrong.
        const QString refused = QString::fromUtf8(dropRefusedMessage);
        // The message goes where it fits: to the list's notice with several containers, to the
        // container itself with a single one, and to the empty page with none.
        if (state().containers.size() > 1) {
            setNotice(refused);
        } else if (state().selected) {
            state().selected->tell(refused);
        } else {
            WorkflowList list = state();
            list.nothingSelected =
                withStatus(list.nothingSelected, {.error = true, .message = refused, .loading = false});
            publish(std::move(list));
        }
        co_return;
    }
    // Three files dropped with two containers among them open the two and give the notice; if all
    // are containers it stays empty.
    const QString notice =
        containers.size() < paths.size() ? QString::fromUtf8(onlyContainersMessage) : QString();
    if (containers.isEmpty() || isClosed()) {
        setNotice(notice);
        co_return;
    }
    auto opening = openingsOf(addAndQueue(containers, state()));
    // Set after the new entries went in: they clear the notice of an earlier drop.
    setNotice(notice);
    co_await opening;
}

} // namespace dormelo
