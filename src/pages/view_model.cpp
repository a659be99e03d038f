/*
 * Starts a view-model once QML has set its properties, handing setUp the engine's registry, and
 * formats paths for display.
 */
#include "pages/view_model.h"

#include "core/errors.h"

#include <QDir>
#include <QQmlEngine>
#include <exception>

namespace dormelo {

void ViewModel::componentComplete() {
    // A failure here would otherwise unwind through the QML engine.
    try {
        RepositoryRegistry* registry = PerEngine<RepositoryRegistry>::of(qmlEngine(this));
        // Thrown inside the try, so a missing registry is reported like a failing setUp.
        if (registry == nullptr) {
            throw StateError("no repository registry attached to the QML engine");
        }
        setUp(*registry);
    } catch (...) {
        reportUnhandledFailure(std::current_exception());
    }
}

QString displayedPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace dormelo
