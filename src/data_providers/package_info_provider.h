// The running application's version, as the product version of the build gives it.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace dormelo {

class PackageInfoProvider {
public:
    static PackageInfoProvider& instance();

    // productVersion is the full version text, possibly with a build number after "+".
    explicit PackageInfoProvider(QString productVersion);

    // The version without its build number; empty text when there is none.
    QCoro::Task<QString> getAppVersion();

private:
    QString m_productVersion;
};

} // namespace dormelo
