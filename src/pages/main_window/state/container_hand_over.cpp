/*
 * Queues container paths until a reader collects them all at once; the signal carries no path, so
 * its receiver has to call take().
 */
#include "pages/main_window/state/container_hand_over.h"

#include "core/per_engine.h"

namespace dormelo {

ContainerHandOver::ContainerHandOver(QStringList waiting, QObject* parent)
    : QObject(parent)
    , m_waiting(std::move(waiting)) {}

void ContainerHandOver::handOver(const QString& path) {
    // Queued before the signal, so a directly connected slot that calls take() already finds the
    // path.
    m_waiting << path;
    emit arrived();
}

QStringList ContainerHandOver::take() {
    return std::exchange(m_waiting, {});
}

void ContainerHandOver::attachTo(QQmlEngine& engine) {
    PerEngine<ContainerHandOver>::attach(engine, *this);
}

ContainerHandOver* ContainerHandOver::create(QQmlEngine* engine, QJSEngine* /*scriptEngine*/) {
    ContainerHandOver* attached = PerEngine<ContainerHandOver>::of(engine);
    // The engine owns what it gets from a factory.
    return attached != nullptr ? attached : new ContainerHandOver({});
}

} // namespace dormelo
