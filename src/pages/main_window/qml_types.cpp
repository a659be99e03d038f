#include "pages/main_window/qml_types.h"

#include "pages/main_window/state/main_app_view_model.h"

#include <QQmlEngine>

namespace dormelo {

void registerMainWindowQmlTypes() {
    qmlRegisterType<MainAppViewModel>("Dormelo", 1, 0, "MainAppViewModel");
}

} // namespace dormelo
