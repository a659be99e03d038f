// The tool's version text, for the menu.
#pragma once

#include "data_providers/package_info_provider.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace dormelo {

class AppInfoRepository {
public:
    explicit AppInfoRepository(PackageInfoProvider& packageInfo);

    QCoro::Task<QString> getVersion();

private:
    PackageInfoProvider& m_packageInfo;
};

} // namespace dormelo
