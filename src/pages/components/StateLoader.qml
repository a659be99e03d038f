// A Loader whose content follows a state value and is built once for each new value. The value can
// change before the Loader has completed; its change and the completion would then both build the
// content, and the first copy would run its start-up work (a sign-in check, say) twice.
import QtQuick

Loader {
    id: loader

    // The state value the content shows.
    property int shows: -1
    // The value the content was built for last.
    property int built: -1

    // Asks for the content of the value: the handler sets sourceComponent.
    signal build(int value)

    onShowsChanged: update()
    Component.onCompleted: update()

    function update() {
        if (built === shows)
            return
        built = shows
        build(shows)
    }
}
