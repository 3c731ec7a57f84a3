import QtQuick
import Zenvoro.Shell 1.0

// The full-width pill button of the sun-shadow screens: filled (primary) or
// outlined (secondary), with an optional leading icon.
Rectangle {
    id: button
    property string label: ""
    property string icon: ""
    property bool filled: true
    property color fillColor: "#056946"
    signal tapped()

    readonly property bool darkLook: themeViewModel ? themeViewModel.isDarkMode : false
    readonly property color ink: filled ? "white" : (themeViewModel ? themeViewModel.istiwaShareTitleGreen : "#056946")

    implicitHeight: row.implicitHeight + 2 * screenUtil.sh * 36.09
    radius: 25.48
    color: filled ? fillColor : "transparent"
    border.width: 1
    border.color: filled ? (darkLook ? Qt.rgba(1, 1, 1, 0.1) : "transparent")
                         : (themeViewModel ? themeViewModel.istiwaShareDownloadBorder : "#BEC9C0")
    opacity: tap.pressed ? 0.8 : 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: button.icon !== "" ? screenUtil.sw * 16.98 : 0
        IstiwaIcon {
            visible: button.icon !== ""
            name: button.icon
            color: button.ink
            width: visible ? screenUtil.sp * 29.72 : 0
            height: screenUtil.sp * 29.72
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: button.label
            color: button.ink
            font.pixelSize: screenUtil.sp * 25.48
            font.weight: Font.DemiBold
            font.letterSpacing: 1.27
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    TapHandler { id: tap; onTapped: button.tapped() }
}
