#include "pages/decrypt_workflow/state/container_view_model.h"

#include "pages/view_model.h"

namespace dormelo {

ContainerViewModel::ContainerViewModel(std::shared_ptr<ContainerCubit> container, QObject* parent)
    : QObject(parent)
    , m_container(std::move(container)) {
    if (m_container) {
        m_listener = m_container->listen([this](const WorkflowState&) { emit stateChanged(); });
    }
}

ContainerViewModel::~ContainerViewModel() {
    // The workflow's holder closes the container when it leaves the list.
    if (m_container) {
        m_container->unlisten(m_listener);
    }
}

void ContainerViewModel::show(const WorkflowState& state) {
    if (!m_container && state != m_shown) {
        m_shown = state;
        emit stateChanged();
    }
}

QString ContainerViewModel::name() const {
    const QString path = m_container ? m_container->path() : QString();
    return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

QString ContainerViewModel::filePath() const {
    return displayedPath(fieldsOf(state()).filePath);
}

QString ContainerViewModel::password() const {
    const auto* chosen = std::get_if<WorkflowNoctaV3>(&state());
    return chosen ? chosen->password : QString();
}

} // namespace dormelo
