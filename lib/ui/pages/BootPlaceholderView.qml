import QtQuick

// First frame of the app: green screen with the splash icon, shown while the
// core services start.
Rectangle {
    objectName: "bootPlaceholder"
    color: "#65CC96"
    // The icon is made once laid out, with the size it is asked at: an Image
    // whose source and size both follow the width may have its picture asked
    // for before its size (their bindings run in no set order), drawn at its
    // natural size, three times the shown one, for the first frame.
    Loader {
        id: icon
        anchors.centerIn: parent
        width: parent.width * 320 / 828
        height: width
        active: width > 0 && height > 0
        sourceComponent: Image {
            objectName: "bootSplashIcon"
            fillMode: Image.PreserveAspectFit
            sourceSize: Qt.size(icon.width, icon.height)
            source: "image://asset/asset/image/splashIcon.png"
        }
    }
}
