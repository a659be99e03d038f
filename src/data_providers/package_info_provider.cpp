#include "data_providers/package_info_provider.h"

#include "core/build_settings_qt.h"

#include <utility>

namespace dormelo {

PackageInfoProvider& PackageInfoProvider::instance() {
    // The executable's version resource is made from the same build setting.
    static PackageInfoProvider provider(build::text(build::versionText));
    return provider;
}

PackageInfoProvider::PackageInfoProvider(QString productVersion)
    : m_productVersion(std::move(productVersion)) {}

QCoro::Task<QString> PackageInfoProvider::getAppVersion() {
    const qsizetype plus = m_productVersion.indexOf(u'+');
    co_return plus < 0 ? m_productVersion : m_productVersion.left(plus);
}

} // namespace dormelo
