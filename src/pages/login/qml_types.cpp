/*
 * Makes the login view-model known to QML; must run before QML creates one.
 */
#include "pages/login/qml_types.h"

#include "pages/login/state/login_view_model.h"

#include <QQmlEngine>

namespace dormelo {

void registerLoginQmlTypes() {
    qmlRegisterType<LoginViewModel>("Dormelo", 1, 0, "LoginViewModel");
}

} // namespace dormelo
