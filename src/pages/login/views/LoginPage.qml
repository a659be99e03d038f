// The login page: builds its LoginViewModel and shows the content that the state calls for in the
// middle half of its width.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo
import "qrc:/dormelo/main_window"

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
    Loader {
        id: pageView

        objectName: "loginPageView"
        focus: true
        x: page.width / 4
        width: page.width / 2
        height: Math.max(implicitHeight, page.height)
        sourceComponent: {
            switch (loginViewModel.kind) {
            case "LoginShowLogin": return loginForm
            case "LoginShowRegister": return registerForm
            case "LoginRegisterSuccessful": return registerSuccess
            case "LoginError": return loginError
            default: return waiting
            }
        }
    }

    Component {
        id: loginForm
        LoginForm { viewModel: loginViewModel }
    }
    Component {
        id: registerForm
        RegisterForm { viewModel: loginViewModel }
    }
    Component {
        id: registerSuccess
        RegisterSuccessWidget { viewModel: loginViewModel }
    }
    Component {
        id: loginError
        LoginErrorMessage {
            viewModel: loginViewModel
            errorType: loginViewModel.errorType
        }
    }
    Component {
        id: waiting
        ProgressView { text: "Verifizierung läuft..." }
    }
}
