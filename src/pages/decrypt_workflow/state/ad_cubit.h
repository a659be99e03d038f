// The sponsor banner's state: the address is fetched once; then there is an advertisement or none.
#pragma once

#include "core/cubit.h"
#include "repositories/ad_repository.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <variant>

namespace dormelo {

struct AdInitial {
    bool operator==(const AdInitial&) const = default;
};
struct AdLoaded {
    AdImage image;
    bool operator==(const AdLoaded&) const = default;
};
struct AdNotFound {
    bool operator==(const AdNotFound&) const = default;
};

using AdState = std::variant<AdInitial, AdLoaded, AdNotFound>;

class AdCubit final : public Cubit<AdCubit, AdState> {
public:
    explicit AdCubit(std::shared_ptr<AdRepository> repository);

    // AdLoaded or AdNotFound; an error (a defect) passes on and the state stays AdInitial.
    QCoro::Task<void> load();

private:
    std::shared_ptr<AdRepository> m_repository;
};

} // namespace dormelo
