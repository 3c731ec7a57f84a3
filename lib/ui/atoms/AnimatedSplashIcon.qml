import QtQuick

// The splash icon, fading in or out over 1500 ms with `visible`.
Image {
    id: icon
    objectName: "animatedSplashIcon"
    property bool shown: true
    width: screenUtil.w(320)
    height: width
    fillMode: Image.PreserveAspectFit
    source: "image://asset/asset/image/splashIcon.png"
    sourceSize: Qt.size(width, height)
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 1500 } }
}
