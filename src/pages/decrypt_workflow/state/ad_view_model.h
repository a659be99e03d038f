// QML's view of AdCubit: whether there is an advertisement, and its image once it has arrived.
#pragma once

#include "pages/decrypt_workflow/state/ad_cubit.h"
#include "pages/view_model.h"

#include <QImage>
#include <memory>

namespace dormelo {

class AdViewModel : public dormelo::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)

public:
    enum Kind { Initial, Loaded, NotFound };
    Q_ENUM(Kind)
    using Kinds = StateKinds<AdState, KindOf<AdInitial, Initial>, KindOf<AdLoaded, Loaded>,
                             KindOf<AdNotFound, NotFound>>;
    // NoImage: none asked for yet.
    enum ImageStatus { NoImage, ImageLoading, ImageReady, ImageFailed };

    [[nodiscard]] Kind kind() const { return Kinds::of(m_cubit.state()); }
    // What AdImageItem draws: empty until the image has arrived, and for good when it cannot be had.
    [[nodiscard]] QImage image() const { return m_image; }
    [[nodiscard]] ImageStatus imageStatus() const { return m_imageStatus; }

signals:
    void imageChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;
    void onState() override;

private:
    QCoro::Task<void> fetchImage(AdImage source);

    HeldCubit<AdCubit> m_cubit{this};
    QImage m_image;
    ImageStatus m_imageStatus = NoImage;
};

} // namespace dormelo
