#include "pages/decrypt_workflow/state/ad_view_model.h"

#include "core/fire_and_forget.h"

namespace dormelo {

void AdViewModel::setUp(RepositoryRegistry& registry) {
    if (m_cubit || !registry.adRepository()) {
        return;
    }
    bindCubit(std::make_shared<AdCubit>(registry.adRepository()));
}

void AdViewModel::bindCubit(std::shared_ptr<AdCubit> cubit) {
    m_cubit.bind(std::move(cubit), [this] { onState(); });
    emit stateChanged();
    fireAndForget(m_cubit->load());
}

QString AdViewModel::kind() const {
    if (!m_cubit) {
        return QStringLiteral("AdInitial");
    }
    struct Name {
        QString operator()(const AdInitial&) const { return QStringLiteral("AdInitial"); }
        QString operator()(const AdLoaded&) const { return QStringLiteral("AdLoaded"); }
        QString operator()(const AdNotFound&) const { return QStringLiteral("AdNotFound"); }
    };
    return std::visit(Name{}, m_cubit->state());
}

void AdViewModel::onState() {
    emit stateChanged();
    // The banner shows the image as soon as there is one: fetch it now, once.
    if (const auto* loaded = std::get_if<AdLoaded>(&m_cubit->state()); loaded && m_imageStatus == "none") {
        m_imageStatus = QStringLiteral("loading");
        emit imageChanged();
        fireAndForget(fetchImage(loaded->image));
    }
}

QCoro::Task<void> AdViewModel::fetchImage(AdImage source) {
    const std::shared_ptr<bool> alive = m_alive;
    const QImage image = co_await source.load();
    if (!*alive) {
        co_return;
    }
    m_image = image;
    m_imageStatus = image.isNull() ? QStringLiteral("failed") : QStringLiteral("ready");
    emit imageChanged();
}

} // namespace dormelo
