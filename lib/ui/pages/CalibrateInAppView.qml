import QtQuick
import "../organisms"

// The in-app calibration page ("/calibrateinapp"), laid over the current
// screen at 90 % so that it shows through faintly.
Rectangle {
    id: page
    objectName: "calibrateInAppView"
    property var route: ({})
    readonly property color pageColor: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"
    color: Qt.rgba(pageColor.r, pageColor.g, pageColor.b, 0.9)
    focus: true
    Keys.onBackPressed: (event) => { event.accepted = true; view.calibration.backPressed() }
    MouseArea { anchors.fill: parent }
    CompassCalibrationView { id: view; anchors.fill: parent; funnel: "session"; blendOnBackground: true }
}
