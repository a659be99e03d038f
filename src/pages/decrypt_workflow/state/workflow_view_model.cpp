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
        return row.id;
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
    rows.reserve(list.entries.size());
    for (const WorkflowEntry& entry : list.entries) {
        const EntryStatus status = statusOf(entry.state);
        rows.push_back({.id = entry.id,
                        .name = fileNameOf(entry.filePath),
                        .status = statusTextOf(entry.state),
                        .error = status == EntryStatus::failed,
                        .selected = entry.id == list.selectedId,
                        .busy = status == EntryStatus::opening});
    }
    return rows;
}

void WorkflowContainerModel::show(const WorkflowList& list) {
    std::vector<Row> rows = rowsOf(list);
    const auto sameIds = [](const std::vector<Row>& a, std::size_t from, const std::vector<Row>& b,
                            std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (a[from + i].id != b[from + i].id) {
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
    if (m_cubit && m_listListener != 0) {
        m_cubit->unlistenContainers(m_listListener);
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

void WorkflowViewModel::bindCubit(std::shared_ptr<WorkflowCubit> cubit) {
    m_cubit.bind(std::move(cubit));
    m_listListener = m_cubit->listenToContainers([this](const WorkflowList& list) {
        m_containers.show(list);
        emit containersChanged();
        // The replace question may be another container's.
        emit stateChanged();
    });
    m_containers.show(m_cubit->containers());
    emit containersChanged();
}

const WorkflowList& WorkflowViewModel::list() const {
    static const WorkflowList none;
    return m_cubit ? m_cubit->containers() : none;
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
    return std::any_of(list().entries.begin(), list().entries.end(), [](const WorkflowEntry& entry) {
        const std::optional<QByteArray> data = decryptedDataOf(entry.state);
        return data && !data->isEmpty();
    });
}

bool WorkflowViewModel::picking() const {
    return m_cubit && m_cubit->isPicking();
}

bool WorkflowViewModel::replaceOffersSkip() const {
    return list().saveAllQuestion.entryId != 0;
}

void WorkflowViewModel::answerSaveAll(WorkflowCubit::SaveAllAnswer answer) {
    m_cubit.start(&WorkflowCubit::answerSaveAll, answer);
}

void WorkflowViewModel::confirmReplace() {
    if (replaceOffersSkip()) {
        answerSaveAll(WorkflowCubit::SaveAllAnswer::replace);
    } else {
        m_cubit.start(&WorkflowCubit::confirmReplace);
    }
}

void WorkflowViewModel::declineReplace() {
    if (replaceOffersSkip()) {
        answerSaveAll(WorkflowCubit::SaveAllAnswer::cancel);
    } else {
        m_cubit.call(&WorkflowCubit::declineReplace);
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
    const auto* chosen = m_cubit.as<WorkflowNoctaV3>();
    return chosen ? chosen->password : QString();
}

bool WorkflowViewModel::canSave() const {
    const std::optional<QByteArray> data = decryptedDataOf(m_cubit.state());
    return data && !data->isEmpty();
}

QString WorkflowViewModel::replaceQuestion() const {
    // The question of "Alle speichern" first; otherwise that of a single save, whichever
    // container asked it.
    QString target = list().saveAllQuestion.target;
    if (target.isEmpty()) {
        target = fieldsOf(m_cubit.state()).replaceTarget;
    }
    for (const WorkflowEntry& entry : list().entries) {
        if (target.isEmpty()) {
            target = fieldsOf(entry.state).replaceTarget;
        }
    }
    if (target.isEmpty()) {
        return {};
    }
    return QStringLiteral("Die Datei „%1“ existiert bereits. Möchten Sie sie ersetzen?")
        .arg(QFileInfo(target).fileName());
}

} // namespace dormelo
