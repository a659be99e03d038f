// The window's screen Loader: a screen reads the app-wide view-model from it, typed, as
// (parent as ScreenLoader).mainApp.
import Dormelo.Components
import Dormelo

StateLoader {
    property MainAppViewModel mainApp
}
