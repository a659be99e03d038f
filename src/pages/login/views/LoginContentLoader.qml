// The login page's content Loader: the content reads the page's view-model from it, typed, as
// (parent as LoginContentLoader).viewModel.
import Dormelo.Components
import Dormelo

StateLoader {
    property LoginViewModel viewModel
}
