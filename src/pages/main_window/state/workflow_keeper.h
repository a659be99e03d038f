// Keeps the workflow's holder, with every open container and its state, while the page goes to
// the login page and back because the sign-in ran out. Signing out, or another account signing
// in, ends the session: the holder is closed and its spreadsheets are dropped.
#pragma once

#include <functional>
#include <memory>

namespace dormelo {

class WorkflowCubit;

class WorkflowKeeper {
public:
    WorkflowKeeper() = default;
    ~WorkflowKeeper();
    WorkflowKeeper(const WorkflowKeeper&) = delete;
    WorkflowKeeper& operator=(const WorkflowKeeper&) = delete;

    // The holder of this session: the one kept, or a new one from make, kept from now on.
    [[nodiscard]] std::shared_ptr<WorkflowCubit>
    holderFor(int session, const std::function<std::shared_ptr<WorkflowCubit>()>& make);
    // Closes a kept holder of another session.
    void follow(int session);

private:
    void drop();

    int m_session = 0;
    std::shared_ptr<WorkflowCubit> m_holder;
};

} // namespace dormelo
