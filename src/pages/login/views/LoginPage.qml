// The login page: builds its LoginViewModel and shows the content that the state calls for in the
// middle half of its width.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dormelo.Components
import Dormelo

Item {
    id: page

    readonly property alias viewModel: loginViewModel

    objectName: "loginPage"
    implicitWidth: 800
    // At least the window's height, so that the forms centre on it; taller content scrolls.
    implicitHeight: Math.max(pageView.implicitHeight, Window.height)

    LoginViewModel {
        id: loginViewModel
    }

    // Picks the content by state; a change of state class builds it afresh, with empty fields.
    LoginContentLoader {
        id: pageView

        objectName: "loginPageView"
        focus: true
        x: page.width / 4
        width: page.width / 2
        height: Math.max(implicitHeight, page.height)
        shows: loginViewModel.kind
        viewModel: loginViewModel
        onBuild: kind => sourceComponent = content(kind)

        function content(kind: int): Component {
            switch (kind) {
            case LoginViewModel.ShowLogin: return loginForm
            case LoginViewModel.ShowRegister: return registerForm
            case LoginViewModel.RegisterSuccessful: return registerSuccess
            case LoginViewModel.Error: return loginError
            default: return waiting
            }
        }

        Component { id: loginForm; LoginForm { viewModel: (parent as LoginContentLoader).viewModel } }
        Component { id: registerForm; RegisterForm { viewModel: (parent as LoginContentLoader).viewModel } }
        Component { id: registerSuccess; RegisterSuccessWidget { viewModel: (parent as LoginContentLoader).viewModel } }
        Component { id: loginError; LoginErrorMessage { viewModel: (parent as LoginContentLoader).viewModel } }
        Component { id: waiting; LoginWaiting {} }
    }
}
