/*
 * Borrows the given container's cubit, or without one shows the state handed to show().
 */
#include "pages/decrypt_workflow/state/container_view_model.h"

namespace dormelo {

ContainerViewModel::ContainerViewModel(std::shared_ptr<ContainerCubit> container, QObject* parent)
    : ViewModel(parent) {
    if (container) {
        m_cubit.borrow(std::move(container));
    }
}

void ContainerViewModel::show(const WorkflowState& state) {
    // Ignored over a container; an equal state emits nothing.
    if (!m_cubit && state != m_shown) {
        m_shown = state;
        emit stateChanged();
    }
}

} // namespace dormelo
