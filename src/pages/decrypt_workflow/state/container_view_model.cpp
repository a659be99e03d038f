#include "pages/decrypt_workflow/state/container_view_model.h"

namespace dormelo {

ContainerViewModel::ContainerViewModel(std::shared_ptr<ContainerCubit> container, QObject* parent)
    : ViewModel(parent) {
    if (container) {
        m_cubit.borrow(std::move(container));
    }
}

void ContainerViewModel::show(const WorkflowState& state) {
    if (!m_cubit && state != m_shown) {
        m_shown = state;
        emit stateChanged();
    }
}

QString ContainerViewModel::name() const {
    const QString path = m_cubit ? m_cubit->path() : QString();
    return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

QString ContainerViewModel::filePath() const {
    return displayedPath(fieldsOf(state()).filePath);
}

} // namespace dormelo
