// QML's view of AdCubit: whether there is an advertisement, and its image once it has arrived.
#pragma once

#include "core/cubit_binding.h"
#include "pages/decrypt_workflow/state/ad_cubit.h"
#include "pages/view_model.h"

#include <QImage>
#include <QString>
#include <memory>

namespace dormelo {

class AdViewModel : public ViewModel {
    Q_OBJECT
    // "AdInitial", "AdLoaded" or "AdNotFound".
    Q_PROPERTY(QString kind READ kind NOTIFY stateChanged)
    // Empty until the image has arrived, and for good when it cannot be had.
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    // "none" (no image asked for), "loading", "ready" or "failed".
    Q_PROPERTY(QString imageStatus READ imageStatus NOTIFY imageChanged)

public:
    using ViewModel::ViewModel;
    ~AdViewModel() override { *m_alive = false; }

    [[nodiscard]] QString kind() const;
    [[nodiscard]] QImage image() const { return m_image; }
    [[nodiscard]] QString imageStatus() const { return m_imageStatus; }

    // For C++ owners (tests): use this holder instead of the one built from the registry, and load it.
    void bindCubit(std::shared_ptr<AdCubit> cubit);

signals:
    void stateChanged();
    void imageChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;

private:
    void onState();
    QCoro::Task<void> fetchImage(AdImage source);

    CubitBinding<AdCubit> m_cubit;
    QImage m_image;
    QString m_imageStatus = QStringLiteral("none");
    // Guards the image fetch against this object going away while it waits.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace dormelo
