#include "pages/decrypt_workflow/state/workflow_view_model.h"

#include "core/fire_and_forget.h"

#include <QFileInfo>

namespace dormelo {

void WorkflowViewModel::setUp(RepositoryRegistry& registry) {
    if (m_cubit) {
        return;
    }
    bindCubit(std::make_shared<WorkflowCubit>(registry.settingsRepository(), FileDialogs::instance()));
    fireAndForget(m_cubit->setFilePath(m_startFilePath));
}

void WorkflowViewModel::bindCubit(std::shared_ptr<WorkflowCubit> cubit) {
    m_cubit.bind(std::move(cubit), [this] { emit stateChanged(); });
    emit stateChanged();
}

void WorkflowViewModel::setStartFilePath(const QString& path) {
    if (path != m_startFilePath) {
        m_startFilePath = path;
        emit startFilePathChanged();
    }
}

const WorkflowFields& WorkflowViewModel::fields() const {
    static const Workflow initial;
    return m_cubit ? fieldsOf(m_cubit->state()) : initial;
}

QString WorkflowViewModel::kind() const {
    return m_cubit ? kindOf(m_cubit->state()) : kindOf(Workflow{});
}

QString WorkflowViewModel::filePath() const {
    return displayedPath(fields().filePath);
}
bool WorkflowViewModel::error() const {
    return fields().error;
}
QString WorkflowViewModel::message() const {
    return fields().message;
}
bool WorkflowViewModel::loading() const {
    return fields().loading;
}
bool WorkflowViewModel::overrideDefault() const {
    return fields().overrideDefault;
}

bool WorkflowViewModel::canSave() const {
    if (!m_cubit) {
        return false;
    }
    const std::optional<QByteArray> data = decryptedDataOf(m_cubit->state());
    return data && !data->isEmpty();
}

QString WorkflowViewModel::replaceQuestion() const {
    const QString& target = fields().replaceTarget;
    if (target.isEmpty()) {
        return {};
    }
    return QStringLiteral("Die Datei „%1“ existiert bereits. Möchten Sie sie ersetzen?")
        .arg(QFileInfo(target).fileName());
}

void WorkflowViewModel::openFilePicker() {
    if (m_cubit) {
        fireAndForget(m_cubit->openFilePicker());
    }
}

void WorkflowViewModel::setPassword(const QString& text) {
    if (m_cubit) {
        m_cubit->setPassword(text);
    }
}

void WorkflowViewModel::decrypt() {
    if (m_cubit) {
        fireAndForget(m_cubit->decrypt());
    }
}

void WorkflowViewModel::setOverrideDefault(bool flag) {
    if (m_cubit) {
        m_cubit->setOverrideDefault(flag);
    }
}

void WorkflowViewModel::saveFile() {
    if (m_cubit) {
        fireAndForget(m_cubit->saveFile());
    }
}

void WorkflowViewModel::confirmReplace() {
    if (m_cubit) {
        fireAndForget(m_cubit->confirmReplace());
    }
}

void WorkflowViewModel::declineReplace() {
    if (m_cubit) {
        m_cubit->declineReplace();
    }
}

} // namespace dormelo
