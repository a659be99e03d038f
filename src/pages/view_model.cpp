#include "pages/view_model.h"

#include "core/errors.h"
#include "core/per_engine.h"

#include <QDir>
#include <QQmlEngine>
#include <exception>

namespace dormelo {

void ViewModel::componentComplete() {
    if (m_bound) {
        return;
    }
    // A failure here would otherwise unwind through the QML engine.
    try {
        static const int registryType = qmlTypeId("Dormelo", 1, 0, "RepositoryRegistry");
        QQmlEngine* engine = qmlEngine(this);
        auto* registry = engine ? engine->singletonInstance<RepositoryRegistry*>(registryType) : nullptr;
        if (registry == nullptr) {
            throw StateError("no repository registry attached to the QML engine");
        }
        setUp(*registry);
    } catch (...) {
        reportUnhandledFailure(std::current_exception());
    }
}

RepositoryRegistry* RepositoryRegistrySingleton::create(QQmlEngine* engine, QJSEngine* /*scriptEngine*/) {
    return PerEngine<RepositoryRegistry>::of(engine);
}

QString displayedPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace dormelo
