#include "pages/decrypt_workflow/state/workflow_view_model.h"

#include <QFileInfo>

namespace dormelo {

namespace {

QString fileNameOf(const QString& path) {
    return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

} // namespace

int WorkflowContainerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant WorkflowContainerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case EntryIdRole:
        return index.row();
    case NameRole:
    case Qt::DisplayRole:
        return row.name;
    case StatusRole:
        return row.status;
    case ErrorRole:
        return row.error;
    case SelectedRole:
        return row.selected;
    case BusyRole:
        return row.busy;
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkflowContainerModel::roleNames() const {
    return {{EntryIdRole, "entryId"}, {NameRole, "name"},         {StatusRole, "status"},
            {ErrorRole, "error"},     {SelectedRole, "selected"}, {BusyRole, "busy"}};
}

std::vector<WorkflowContainerModel::Row> WorkflowContainerModel::rowsOf(const WorkflowList& list) {
    std::vector<Row> rows;
    rows.reserve(list.containers.size());
    for (const auto& container : list.containers) {
        const EntryStatus status = statusOf(container->state());
        rows.push_back({.container = container.get(),
                        .name = fileNameOf(container->path()),
                        .status = statusTextOf(container->state()),
                        .error = status == EntryStatus::failed,
                        .selected = container == list.selected,
                        .busy = status == EntryStatus::opening});
    }
    return rows;
}

void WorkflowContainerModel::show(const WorkflowList& list) {
    std::vector<Row> rows = rowsOf(list);
    const auto sameIds = [](const std::vector<Row>& a, std::size_t from, const std::vector<Row>& b,
                            std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (a[from + i].container != b[from + i].container) {
                return false;
            }
        }
        return true;
    };
    // Rows keep their place (and the list its focus) where only their texts changed, and where
    // containers were added at the end.
    if (rows.size() >= m_rows.size() && sameIds(rows, 0, m_rows, m_rows.size())) {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (!(m_rows[i] == rows[i])) {
                m_rows[i] = rows[i];
                const QModelIndex changed = index(static_cast<int>(i));
                emit dataChanged(changed, changed);
            }
        }
        if (rows.size() > m_rows.size()) {
            beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(rows.size()) - 1);
            m_rows = std::move(rows);
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

WorkflowViewModel::WorkflowViewModel(QObject* parent)
    : ViewModel(parent) {
    connect(&m_containers, &WorkflowContainerModel::chooseRequested, this, &WorkflowViewModel::select);
    connect(&m_containers, &WorkflowContainerModel::closeRequested, this, &WorkflowViewModel::closeContainer);
}

WorkflowViewModel::~WorkflowViewModel() {
    for (const auto& [container, listener] : m_followed) {
        container->unlisten(listener);
    }
}

void WorkflowViewModel::setUp(RepositoryRegistry& registry) {
    bindCubit(std::make_shared<WorkflowCubit>(registry.settingsRepository(), registry.keyRepository(),
                                              registry.fileDialogs(), registry.urlLauncher()));
    QStringList paths = m_startFilePaths;
    paths.removeAll(m_startFilePath);
    if (!m_startFilePath.isEmpty()) {
        paths << m_startFilePath;
    }
    m_cubit.start(&WorkflowCubit::openFiles, paths);
}

void WorkflowViewModel::onState() {
    // Listens to the containers that came, and no longer to those that left.
    const WorkflowList& current = list();
    std::erase_if(m_followed, [&current](const auto& followed) {
        const bool listed = std::find(current.containers.begin(), current.containers.end(), followed.first) !=
                            current.containers.end();
        if (!listed) {
            followed.first->unlisten(followed.second);
        }
        return !listed;
    });
    for (const auto& container : current.containers) {
        const bool followed = std::any_of(m_followed.begin(), m_followed.end(),
                                          [&container](const auto& f) { return f.first == container; });
        if (!followed) {
            m_followed.emplace_back(container, container->listen([this](const WorkflowState&) {
                m_containers.show(list());
                emit containersChanged();
                emit stateChanged();
            }));
        }
    }
    m_containers.show(current);
    emit containersChanged();
    ViewModel::onState();
}

std::shared_ptr<ContainerCubit> WorkflowViewModel::containerAt(int row) const {
    const auto& containers = list().containers;
    return row >= 0 && row < std::ssize(containers) ? containers[static_cast<std::size_t>(row)] : nullptr;
}

void WorkflowViewModel::startOnSelected(QCoro::Task<void> (ContainerCubit::*operation)()) {
    if (const auto& selected = list().selected) {
        fireAndForget((selected.get()->*operation)());
    }
}

void WorkflowViewModel::setStartFilePaths(const QStringList& paths) {
    if (paths == m_startFilePaths) {
        return;
    }
    m_startFilePaths = paths;
    emit startFilePathsChanged();
}

QString WorkflowViewModel::notice() const {
    return list().notice;
}

bool WorkflowViewModel::canSaveAll() const {
    if (list().savingAll) {
        return false;
    }
    return std::any_of(list().containers.begin(), list().containers.end(),
                       [](const auto& container) { return container->savableData().has_value(); });
}

bool WorkflowViewModel::picking() const {
    return list().picking;
}

bool WorkflowViewModel::replaceOffersSkip() const {
    return list().saveAllQuestion.container != nullptr;
}

void WorkflowViewModel::answerSaveAll(WorkflowCubit::SaveAllAnswer answer) {
    m_cubit.start(&WorkflowCubit::answerSaveAll, answer);
}

void WorkflowViewModel::confirmReplace() {
    if (replaceOffersSkip()) {
        answerSaveAll(WorkflowCubit::SaveAllAnswer::replace);
    } else {
        if (const auto asking = list().asking()) {
            fireAndForget(asking->confirmReplace());
        }
    }
}

void WorkflowViewModel::declineReplace() {
    if (replaceOffersSkip()) {
        answerSaveAll(WorkflowCubit::SaveAllAnswer::cancel);
    } else {
        if (const auto asking = list().asking()) {
            asking->declineReplace();
        }
    }
}

void WorkflowViewModel::skipReplace() {
    if (replaceOffersSkip()) {
        answerSaveAll(WorkflowCubit::SaveAllAnswer::skip);
    }
}

void WorkflowViewModel::setStartFilePath(const QString& path) {
    if (path == m_startFilePath) {
        return;
    }
    m_startFilePath = path;
    emit startFilePathChanged();
    // Once the page runs, a new path opens at once, as if it had been chosen.
    m_cubit.start(&WorkflowCubit::setFilePath, std::optional<QString>(path));
}

QStringList WorkflowViewModel::localPathsOf(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
    }
    return paths;
}

QString WorkflowViewModel::password() const {
    const WorkflowState state = shown();
    const auto* chosen = std::get_if<WorkflowNoctaV3>(&state);
    return chosen ? chosen->password : QString();
}

bool WorkflowViewModel::canSave() const {
    return list().selected && list().selected->savableData().has_value();
}

QString WorkflowViewModel::replaceQuestion() const {
    // The question of "Alle speichern" first; otherwise that of a single save, whichever
    // container asked it.
    QString target = list().saveAllQuestion.target;
    if (target.isEmpty()) {
        if (const auto asking = list().asking()) {
            target = fieldsOf(asking->state()).replaceTarget;
        }
    }
    if (target.isEmpty()) {
        return {};
    }
    return QStringLiteral("Die Datei „%1“ existiert bereits. Möchten Sie sie ersetzen?")
        .arg(QFileInfo(target).fileName());
}

} // namespace dormelo
