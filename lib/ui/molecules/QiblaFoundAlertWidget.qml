import QtQuick
import Zenvoro.Shell 1.0
import "../atoms"

// The green found banner of the AR view.
Rectangle {
    objectName: "qiblaFoundAlert"
    height: screenUtil.sh * 100
    width: content.implicitWidth + screenUtil.sw * 70
    radius: screenUtil.sr * 90
    color: "#E64E9F75"
    Row {
        id: content
        anchors.centerIn: parent
        spacing: screenUtil.sw * 13
        AutoLocaleText {
            anchors.verticalCenter: parent.verticalCenter
            width: screenUtil.sw * 420
            text: Tr.t("TutorialQiblaDirectionFound", Tr.revision)
            color: "white"
            font.bold: true
            fullPixelSize: screenUtil.sp * 26
            horizontalAlignment: Text.AlignHCenter
        }
        ShellIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: screenUtil.sr * 72; height: width
            name: "check"; filled: true; color: "white"
        }
    }
}
