// Base of the QObjects through which QML shows a state holder. QML creates the view-model; once its
// properties are set it builds its holder from the repositories of its engine (setUp).
#pragma once

#include "repositories/repository_registry.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>

namespace dormelo {

class ViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)

public:
    using QObject::QObject;

    void classBegin() override {}
    void componentComplete() override;

protected:
    virtual void setUp(RepositoryRegistry& registry) = 0;
};

// A path as the physician reads it, with the platform's separators: C:\Daten where the dialogs
// give C:/Daten. Only for showing; paths are kept and stored as they came.
[[nodiscard]] QString displayedPath(const QString& path);

} // namespace dormelo
