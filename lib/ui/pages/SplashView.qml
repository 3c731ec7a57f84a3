import QtQuick
import QtQuick.Controls
import "../atoms"

// The first page of every run: the icon on green while the splash flow
// decides where to go; a small spinner once it has.
Rectangle {
    id: page
    objectName: "splashView"
    property var route: ({})
    color: "#65CC96"

    AnimatedSplashIcon {
        anchors.centerIn: parent
        visible: !(splashManager && splashManager.isLoading)
        shown: splashManager ? splashManager.showIcon : true
    }
    BusyIndicator {
        objectName: "splashSpinner"
        anchors.centerIn: parent
        width: 28; height: 28
        running: visible
        visible: splashManager ? splashManager.isLoading : false
        palette.dark: "white"
    }
    Component.onCompleted: if (splashManager) splashManager.pageShown(page)
}
