// The birth-date entry's Loader: the entry reads the workflow from it, typed, as
// (parent as PasswordEntryLoader).workflow.
import QtQuick
import Dormelo

Loader {
    property WorkflowViewModel workflow
}
