/*
 * Keeps at most one workflow cubit, tied to the session number it was made for, and drops it when
 * another session comes or the keeper is destroyed.
 */
#include "pages/main_window/state/workflow_keeper.h"

#include "pages/decrypt_workflow/state/workflow_cubit.h"

namespace dormelo {

WorkflowKeeper::~WorkflowKeeper() {
    drop();
}

std::shared_ptr<WorkflowCubit>
WorkflowKeeper::holderFor(int session, const std::function<std::shared_ptr<WorkflowCubit>()>& make) {
    follow(session);
    if (!m_holder) {
        m_holder = make();
        m_session = session;
    }
    return m_holder;
}

void WorkflowKeeper::follow(int session) {
    if (m_holder && session != m_session) {
        drop();
    }
}

void WorkflowKeeper::drop() {
    if (m_holder) {
        // Closed explicitly, since callers may still share the pointer.
        m_holder->close();
        m_holder.reset();
    }
}

} // namespace dormelo
