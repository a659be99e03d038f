#include "pages/login/qml_types.h"

#include <QQmlEngine>

namespace dormelo {

void registerLoginQmlTypes() {}

} // namespace dormelo
