import QtQuick
import Zenvoro.Shell 1.0

// The settings row that opens the consent platform's privacy options; it
// takes no room unless the platform says the choice must be changeable.
Item {
    id: row
    objectName: "privacyOptionsRow"
    PrivacyOptionsState { id: privacy; objectName: "privacyOptionsState" }
    readonly property bool shown: privacy.isRequired
    visible: shown
    implicitHeight: shown ? 56 : 0
    height: implicitHeight

    Canvas {
        id: icon
        width: 24; height: 24
        anchors.left: parent.left; anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        property color tint: themeViewModel ? themeViewModel.textColor : "#1F1F1F"
        onTintChanged: requestPaint()
        onPaint: {
            // Outlined privacy-tip mark: a shield with an "i".
            var c = getContext("2d"); c.reset()
            c.strokeStyle = tint; c.fillStyle = tint; c.lineWidth = 1.8
            c.beginPath(); c.moveTo(12, 2); c.lineTo(20, 5.5); c.lineTo(20, 11)
            c.bezierCurveTo(20, 16.5, 16.5, 20.5, 12, 22); c.bezierCurveTo(7.5, 20.5, 4, 16.5, 4, 11)
            c.lineTo(4, 5.5); c.closePath(); c.stroke()
            c.fillRect(11, 10.5, 2, 6); c.fillRect(11, 7, 2, 2)
        }
    }
    Text {
        anchors.left: icon.right; anchors.leftMargin: 16
        anchors.right: parent.right; anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        text: Tr.t("PrivacyOptions", Tr.revision)
        font.pixelSize: 16
        elide: Text.ElideRight
        color: themeViewModel ? themeViewModel.textColor : "#1F1F1F"
    }
    Rectangle {
        anchors.bottom: parent.bottom; anchors.left: parent.left; anchors.right: parent.right
        anchors.leftMargin: 20; anchors.rightMargin: 20
        height: 1; color: "#22000000"
    }
    MouseArea { anchors.fill: parent; enabled: row.shown && !privacy.formShowing; onClicked: privacy.tap() }
}
