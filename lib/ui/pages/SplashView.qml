import QtQuick
import "../atoms"

// The first page of every run: the icon on green while the splash flow
// decides where to go; a small spinner once it has.
Rectangle {
    id: page
    objectName: "splashView"
    property var route: ({})
    color: "#65CC96"
    // The root hands out the splash manager; a page shown without it (a view
    // test) stays on its icon.
    readonly property var manager: typeof splashManager !== "undefined" ? splashManager : null

    AnimatedSplashIcon {
        anchors.centerIn: parent
        visible: !(page.manager && page.manager.isLoading)
        shown: page.manager ? page.manager.showIcon : true
    }
    Spinner {
        objectName: "splashSpinner"
        anchors.centerIn: parent
        width: 20; height: 20
        running: page.manager ? page.manager.isLoading : false
    }
    Component.onCompleted: if (page.manager) page.manager.pageShown(page)
}
