/*
 * Asks the repository for the advertisement once per load() and publishes what came back; of the
 * failures, an Exception becomes AdNotFound.
 */
#include "pages/decrypt_workflow/state/ad_cubit.h"

namespace dormelo {

AdCubit::AdCubit(std::shared_ptr<AdRepository> repository)
    : Cubit(AdInitial{})
    , m_repository(std::move(repository)) {}

QCoro::Task<void> AdCubit::load() {
    auto self = keepAlive();
    try {
        const AdImage image = co_await m_repository->get();
        publish(AdLoaded{image});
    } catch (const Exception&) {
        publish(AdNotFound{});
    }
}

} // namespace dormelo
