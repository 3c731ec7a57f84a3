import QtQuick
import "../organisms"

// The onboarding calibration page ("/calibrate"): always leads on to the
// main screen.
Rectangle {
    id: page
    objectName: "calibrateView"
    property var route: ({})
    color: themeViewModel ? themeViewModel.scaffoldBackgroundColor : "white"
    focus: true
    Keys.onBackPressed: (event) => { event.accepted = true; view.calibration.backPressed() }
    CompassCalibrationView { id: view; anchors.fill: parent; funnel: "onboarding" }
}
