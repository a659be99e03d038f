// Marks an item that can show what names a patient: a file name or path, the list of open
// containers, the status line, a birth date. Pictures of the window that leave this computer (the
// crash report's screenshot) leave such an item out, with everything inside it:
//     Label { PatientData.shown: true }
#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QQuickItem;

namespace dormelo {

class PatientDataAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    explicit PatientDataAttached(QObject* parent)
        : QObject(parent) {}

    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);

signals:
    void shownChanged();

private:
    bool m_shown = false;
};

class PatientData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("PatientData is an attached property only.")
    QML_ATTACHED(dormelo::PatientDataAttached)

public:
    static PatientDataAttached* qmlAttachedProperties(QObject* object);

    // True when the item itself is marked (the items inside it are covered with it).
    [[nodiscard]] static bool isShownBy(const QQuickItem* item);
};

} // namespace dormelo
