#include "pages/components/patient_data.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace dormelo {

void PatientDataAttached::setShown(bool shown) {
    if (m_shown != shown) {
        m_shown = shown;
        emit shownChanged();
    }
}

PatientDataAttached* PatientData::qmlAttachedProperties(QObject* object) {
    return new PatientDataAttached(object);
}

bool PatientData::isShownBy(const QQuickItem* item) {
    // Looked up without creating: an item that was never marked has no attached object.
    const auto* attached = qobject_cast<const PatientDataAttached*>(
        qmlAttachedPropertiesObject<PatientData>(const_cast<QQuickItem*>(item), false));
    return attached != nullptr && attached->shown();
}

} // namespace dormelo
