#include "pages/view_model.h"

#include <QDir>
#include <exception>

namespace dormelo {

void ViewModel::componentComplete() {
    if (m_bound) {
        return;
    }
    // A failure here would otherwise unwind through the QML engine.
    try {
        setUp(RepositoryRegistry::of(this));
    } catch (...) {
        reportUnhandledFailure(std::current_exception());
    }
}

QString displayedPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace dormelo
