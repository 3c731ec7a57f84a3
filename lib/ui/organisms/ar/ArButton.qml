import QtQuick
import Zenvoro.Shell 1.0

// The AR screens' buttons: "filled" (green), "outlined" or "text", with an
// optional shell icon before the label.
Rectangle {
    id: button
    property string kind: "filled"
    property string text: ""
    property string icon: ""
    property bool dark: true
    signal clicked()
    readonly property color labelColor: kind === "filled" ? "white" : (dark ? "white" : "#222222")
    implicitWidth: row.implicitWidth + 32
    implicitHeight: 44
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: kind === "filled" ? "#4E9F75" : "transparent"
    border.width: kind === "outlined" ? 1 : 0
    border.color: dark ? Qt.rgba(1, 1, 1, 0.5) : Qt.rgba(0, 0, 0, 0.4)
    opacity: area.pressed ? 0.7 : 1
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        ShellIcon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            name: button.icon
            color: button.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.labelColor
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: button.clicked() }
}
