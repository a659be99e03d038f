/*
 * Passes on the version text of the package info provider, which must outlive this repository.
 */
#include "repositories/app_info_repository.h"

namespace dormelo {

AppInfoRepository::AppInfoRepository(PackageInfoProvider& packageInfo)
    : m_packageInfo(packageInfo) {}

QCoro::Task<QString> AppInfoRepository::getVersion() {
    co_return co_await m_packageInfo.getAppVersion();
}

} // namespace dormelo
