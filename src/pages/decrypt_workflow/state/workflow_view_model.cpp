/*
 * Carries the state of WorkflowCubit to QML and the page's actions back to it. On each new state
 * onState first brings the rows of WorkflowContainerModel in line with the list, then the view of
 * none, and only then announces a changed selection. Rows are reused by container identity, so a
 * container keeps its view-model for as long as it is listed. A state change inside one container
 * reaches the page through containerChanged, because canSaveAll and replaceQuestion depend on the
 * containers as well as on the list. setUp must provide the cubit before it starts anything on it.
 */
#include "pages/decrypt_workflow/state/workflow_view_model.h"

#include "pages/main_window/state/container_hand_over.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <algorithm>

namespace dormelo {

int WorkflowContainerModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant WorkflowContainerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    ContainerViewModel* row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ContainerRole:
        return QVariant::fromValue(row);
    case SelectedRole:
        return row->container() == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkflowContainerModel::roleNames() const {
    return {{ContainerRole, "container"}, {SelectedRole, "selected"}};
}

ContainerViewModel* WorkflowContainerModel::viewOf(const std::shared_ptr<ContainerCubit>& container) const {
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&container](const auto* row) { return row->container() == container; });
    // Containers are matched by pointer, not by content, so the same file opened as two containers
    // has two views.
    return found == m_rows.end() ? nullptr : *found;
}

std::shared_ptr<ContainerCubit> WorkflowContainerModel::containerAt(int row) const {
    // An index outside the list gives null, which choose() and close() pass on to the cubit.
    return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)]->container() : nullptr;
}

void WorkflowContainerModel::show(const WorkflowList& list) {
    const auto& containers = list.containers;
    // True when the present rows are an unchanged beginning of the new list, equal lists included.
    // The size test comes first because std::equal reads as many containers as there are rows.
    const bool onlyAdded =
        containers.size() >= m_rows.size() &&
        std::equal(m_rows.begin(), m_rows.end(), containers.begin(),
                   [](const auto* row, const auto& container) { return row->container() == container; });
    const auto made = [this](const std::shared_ptr<ContainerCubit>& container) {
        auto* row = new ContainerViewModel(container, this);
        connect(row, &ContainerViewModel::stateChanged, this, &WorkflowContainerModel::containerChanged);
        return row;
    };
    if (onlyAdded && containers.size() > m_rows.size()) {
        // The last index is inclusive: two rows growing to three containers announce 2 to 2.
        beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(containers.size()) - 1);
        for (std::size_t i = m_rows.size(); i < containers.size(); ++i) {
            m_rows.push_back(made(containers[i]));
        }
        endInsertRows();
    } else if (!onlyAdded) {
        beginResetModel();
        std::vector<ContainerViewModel*> rows;
        for (const auto& container : containers) {
            // viewOf still searches the old rows, which are replaced only after this loop. With
            // rows A, B and a new list A, C, the view of A is kept, C gets a new one and B is
            // dropped.
            ContainerViewModel* kept = viewOf(container);
            rows.push_back(kept ? kept : made(container));
        }
        for (ContainerViewModel* row : m_rows) {
            if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
                // Deferred to the event loop, since QML may still refer to the view until the
                // reset is through.
                row->deleteLater();
            }
        }
        m_rows = std::move(rows);
        endResetModel();
    }
    // The exchange stores the new selection even when there are no rows; the test for rows only
    // keeps index(-1) out of the signal. All rows are reported, as both the old and the new
    // selected one change.
    if (std::exchange(m_selected, list.selected) != list.selected && !m_rows.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    }
}

WorkflowViewModel::WorkflowViewModel(QObject* parent)
    : ViewModel(parent) {
    // "Alle speichern" and the replace question follow every container.
    connect(&m_containers, &WorkflowContainerModel::containerChanged, this, &WorkflowViewModel::stateChanged);
}

void WorkflowViewModel::setUp(RepositoryRegistry& registry) {
    const auto make = [&registry] {
        return std::make_shared<WorkflowCubit>(registry.settingsRepository(), registry.keyRepository(),
                                               registry.fileDialogs(), registry.urlLauncher(),
                                               fileNameCaseOfThisSystem(), registry.gdtSettingsRepository());
    };
    if (MainAppViewModel* mainApp = PerEngine<MainAppViewModel>::of(qmlEngine(this))) {
        // Kept by the app-wide view-model while the sign-in is renewed: the containers stay open
        // meanwhile. Without one the holder is the page's own.
        m_cubit.borrow(mainApp->workflowHolder(make));
    } else {
        bindCubit(make());
    }
    // The containers handed to the window before the page was built open at once, and each one
    // handed over later opens beside those open.
    ContainerHandOver* handOver = PerEngine<ContainerHandOver>::of(qmlEngine(this));
    // Runs without a hand-over too, then with an empty list.
    m_cubit.start(&WorkflowCubit::openAtStart, handOver ? handOver->take() : QStringList());
    if (handOver) {
        // With this as context the connection ends with the view-model, so the lambda cannot reach
        // a destroyed m_cubit.
        connect(handOver, &ContainerHandOver::arrived, this, [this, handOver] {
            for (const QString& path : handOver->take()) {
                m_cubit.start(&WorkflowCubit::setFilePath, std::optional<QString>(path));
            }
        });
    }
}

QString WorkflowViewModel::patientQuestion() const {
    if (!list().nextPatient || !list().patient) {
        return {};
    }
    // Both names go into one arg() call, which fills the places in a single pass; chained calls
    // would also replace a "%2" occurring in the first name.
    return QStringLiteral("Das Schlaftagebuch für %1 wurde noch nicht an die Praxissoftware übergeben. "
                          "Soll stattdessen %2 angezeigt werden?")
        .arg(WorkflowCubit::patientName(*list().patient), WorkflowCubit::patientName(*list().nextPatient));
}

void WorkflowViewModel::onState() {
    // Comes before selectedChanged: QML reads selected() in answer to it, and that looks the
    // container up among the rows.
    m_containers.show(list());
    m_none.show(list().nothingSelected);
    // m_shown is unset before the first state, so that one announces the selection even when it is
    // null.
    if (!m_shown || *m_shown != list().selected) {
        m_shown = list().selected;
        emit selectedChanged();
    }
    ViewModel::onState();
}

ContainerViewModel* WorkflowViewModel::selected() const {
    ContainerViewModel* view = m_containers.viewOf(list().selected);
    // Never null, which loading() relies on. The const_cast is needed because m_none is const
    // inside this const getter, while QML takes a mutable pointer.
    return view ? view : const_cast<ContainerViewModel*>(&m_none);
}

bool WorkflowViewModel::canSaveAll() const {
    return !list().savingAll && std::any_of(list().containers.begin(), list().containers.end(),
                                            [](const auto& container) { return container->savableData(); });
}

QStringList WorkflowViewModel::localPathsOf(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        // An address that is not local keeps its place as "", so the result matches urls in length
        // and order: a local file and a web address give two entries, the second empty.
        paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
    }
    return paths;
}

QString WorkflowViewModel::replaceQuestion() const {
    // The question of "Alle speichern" first; otherwise that of a single save, whichever
    // container asked it.
    QString target = list().saveAllQuestion.target;
    if (const auto asking = list().asking(); target.isEmpty() && asking) {
        target = fieldsOf(asking->state()).replaceTarget;
    }
    if (target.isEmpty()) {
        return {};
    }
    // Only the file name is shown, without its folder.
    return QStringLiteral("Die Datei „%1“ existiert bereits. Möchten Sie sie ersetzen?")
        .arg(QFileInfo(target).fileName());
}

} // namespace dormelo
