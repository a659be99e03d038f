#include "pages/decrypt_workflow/state/ad_view_model.h"

#include <QPointer>

namespace dormelo {

void AdViewModel::setUp(RepositoryRegistry& registry) {
    if (!registry.adRepository()) {
        return;
    }
    m_cubit.bind(std::make_shared<AdCubit>(registry.adRepository()));
    m_cubit.start(&AdCubit::load);
}

void AdViewModel::onState() {
    emit stateChanged();
    // The banner shows the image as soon as there is one: fetch it now, once.
    if (const auto* loaded = m_cubit.as<AdLoaded>(); loaded && m_imageStatus == NoImage) {
        m_imageStatus = ImageLoading;
        emit imageChanged();
        fireAndForget(fetchImage(loaded->image));
    }
}

QCoro::Task<void> AdViewModel::fetchImage(AdImage source) {
    // The banner may go away while the image is on its way.
    const QPointer<AdViewModel> alive(this);
    const QImage image = co_await source.load();
    if (!alive) {
        co_return;
    }
    m_image = image;
    m_imageStatus = image.isNull() ? ImageFailed : ImageReady;
    emit imageChanged();
}

} // namespace dormelo
