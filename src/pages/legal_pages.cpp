/*
 * Supplies the legal pages' addresses from the build settings and opens them through the launcher.
 */
#include "pages/legal_pages.h"

#include "core/build_settings_qt.h"

namespace dormelo {

QUrl LegalPages::termsUrl() {
    return build::url(build::termsUrl);
}

QUrl LegalPages::dataProcessingAgreementUrl() {
    return build::url(build::dataProcessingAgreementUrl);
}

// Both parameters are taken by value, so they stay alive while the coroutine waits.
QCoro::Task<void> LegalPages::visit(std::shared_ptr<UrlLauncher> launcher, QUrl url) {
    const bool canLaunch = co_await launcher->canLaunch(url);
    if (canLaunch) {
        launcher->launch(url);
    }
}

} // namespace dormelo
