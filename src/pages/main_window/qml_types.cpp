/*
 * Makes the view-models of the main window available to QML as creatable types of the module
 * Dormelo 1.0; this has to run before QML that uses them is loaded.
 */
#include "pages/main_window/qml_types.h"

#include "pages/main_window/state/default_export_path_view_model.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "pages/main_window/state/menu_view_model.h"

#include <QQmlEngine>

namespace dormelo {

void registerMainWindowQmlTypes() {
    qmlRegisterType<MainAppViewModel>("Dormelo", 1, 0, "MainAppViewModel");
    qmlRegisterType<MenuViewModel>("Dormelo", 1, 0, "MenuViewModel");
    qmlRegisterType<DefaultExportPathViewModel>("Dormelo", 1, 0, "DefaultExportPathViewModel");
}

} // namespace dormelo
