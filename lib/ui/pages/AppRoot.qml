import QtQuick
import Zenvoro.Shell 1.0

// The root of the view tree. Touching ShellRoot makes the shared objects of
// the root (AppProviders) before the app view below is created.
Item {
    objectName: "appRoot"
    Loader {
        objectName: "appRootLoader"
        anchors.fill: parent
        source: ShellRoot.rootUrl
    }
}
