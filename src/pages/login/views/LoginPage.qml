// The login page: builds its LoginViewModel and shows the content that the state calls for in the
// middle half of its width.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Item {
    id: page

    // Set by the main window; a sign-in is handed to its state holder.
    property MainAppViewModel mainApp: null
    readonly property alias viewModel: loginViewModel

    objectName: "loginPage"
    implicitWidth: 800
    // At least the window's height, so that the forms centre on it; taller content scrolls.
    implicitHeight: Math.max(pageView.implicitHeight, Window.height)

    LoginViewModel {
        id: loginViewModel
        mainApp: page.mainApp
    }

    // Picks the content by state; a change of state class builds it afresh, with empty fields.
    StateLoader {
        id: pageView

        objectName: "loginPageView"
        focus: true
        x: page.width / 4
        width: page.width / 2
        height: Math.max(implicitHeight, page.height)
        shows: loginViewModel.kind
        onBuild: kind => {
            switch (kind) {
            case LoginViewModel.ShowLogin: return setSource(Qt.resolvedUrl("LoginForm.qml"), { viewModel: loginViewModel })
            case LoginViewModel.ShowRegister: return setSource(Qt.resolvedUrl("RegisterForm.qml"), { viewModel: loginViewModel })
            case LoginViewModel.RegisterSuccessful: return setSource(Qt.resolvedUrl("RegisterSuccessWidget.qml"), { viewModel: loginViewModel })
            case LoginViewModel.Error: return setSource(Qt.resolvedUrl("LoginErrorMessage.qml"), { viewModel: loginViewModel })
            default: return setSource(Qt.resolvedUrl("LoginWaiting.qml"), {})
            }
        }
    }
}
