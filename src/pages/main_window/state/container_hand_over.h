// The containers handed to the window: the one named on the command line, and each one a second
// start hands over. They wait here until the workflow screen takes them, so none is lost while the
// physician still signs in. QML reaches the window's as the singleton HandOver.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace dormelo {

class ContainerHandOver : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HandOver)
    QML_SINGLETON

public:
    // Not default-constructible, so that QML builds its HandOver with create(), never on its own.
    explicit ContainerHandOver(QStringList waiting, QObject* parent = nullptr);

    // Adds a container to those waiting; the same path again waits again.
    void handOver(const QString& path);
    // Every waiting container, in the order they came; from now on they wait no longer.
    Q_INVOKABLE QStringList take();

    // Makes this the HandOver every QML object of the engine sees; it stays owned by its creator.
    void attachTo(QQmlEngine& engine);
    // The singleton's factory: the attached hand-over, or an empty one of the engine's own.
    static ContainerHandOver* create(QQmlEngine* engine, QJSEngine* scriptEngine);

signals:
    // A container was handed over.
    void arrived();

private:
    QStringList m_waiting;
};

} // namespace dormelo
