// The two legal pages, offered on the registration form and in the menu.
#pragma once

#include "platform/url_launcher.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <memory>

namespace dormelo {

struct LegalPages {
    [[nodiscard]] static QUrl termsUrl();
    [[nodiscard]] static QUrl dataProcessingAgreementUrl();
    // Opens the page in the browser where the launcher can; otherwise nothing happens.
    static QCoro::Task<void> visit(std::shared_ptr<UrlLauncher> launcher, QUrl url);
};

} // namespace dormelo
