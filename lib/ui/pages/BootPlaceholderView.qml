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
        source: "image://asset/asset/image/splashIcon.png"
    }
}
