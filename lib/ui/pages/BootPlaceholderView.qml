import QtQuick

// First frame of the app: green screen with the splash icon, shown while the
// core services start.
Rectangle {
    objectName: "bootPlaceholder"
    color: "#65CC96"
    Image {
        objectName: "bootSplashIcon"
        anchors.centerIn: parent
        width: parent.width * 320 / 828
        height: width
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(width, height)
        // Asked for once laid out (its own width, not the loaded size, which
        // would bind the source to itself): before that it would be drawn at its
        // natural size, for nothing.
        source: width > 0 ? "image://asset/asset/image/splashIcon.png" : ""
    }
}
