#include "data_providers/package_info_provider.h"

#include <dormelo/build_settings.h>
#include <utility>

namespace dormelo {

PackageInfoProvider& PackageInfoProvider::instance() {
    // The executable's version resource is made from the same build setting.
    static PackageInfoProvider provider(
        QString::fromUtf8(build::versionText.data(), qsizetype(build::versionText.size())));
    return provider;
}

PackageInfoProvider::PackageInfoProvider(QString productVersion)
    : m_productVersion(std::move(productVersion)) {}

QCoro::Task<QString> PackageInfoProvider::getAppVersion() {
    const qsizetype plus = m_productVersion.indexOf(u'+');
    co_return plus < 0 ? m_productVersion : m_productVersion.left(plus);
}

} // namespace dormelo
