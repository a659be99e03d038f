#include "pages/decrypt_workflow/state/workflow_view_model.h"

#include <QFileInfo>

namespace dormelo {

void WorkflowViewModel::setUp(RepositoryRegistry& registry) {
    bindCubit(std::make_shared<WorkflowCubit>(registry.settingsRepository(), registry.keyRepository(),
                                              registry.fileDialogs(), registry.urlLauncher()));
    start(&WorkflowCubit::setFilePath, std::optional<QString>(m_startFilePath));
}

void WorkflowViewModel::setStartFilePath(const QString& path) {
    if (path == m_startFilePath) {
        return;
    }
    m_startFilePath = path;
    emit startFilePathChanged();
    // Once the page runs, a new path opens at once, as if it had been chosen.
    start(&WorkflowCubit::setFilePath, std::optional<QString>(path));
}

QStringList WorkflowViewModel::localPathsOf(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
    }
    return paths;
}

QString WorkflowViewModel::password() const {
    const auto* chosen = as<WorkflowNoctaV3>();
    return chosen ? chosen->password : QString();
}

bool WorkflowViewModel::canSave() const {
    const std::optional<QByteArray> data = decryptedDataOf(state());
    return data && !data->isEmpty();
}

QString WorkflowViewModel::replaceQuestion() const {
    const QString& target = fieldsOf(state()).replaceTarget;
    if (target.isEmpty()) {
        return {};
    }
    return QStringLiteral("Die Datei „%1“ existiert bereits. Möchten Sie sie ersetzen?")
        .arg(QFileInfo(target).fileName());
}

} // namespace dormelo
