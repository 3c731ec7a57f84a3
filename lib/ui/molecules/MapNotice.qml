import QtQuick
import Zenvoro.Shell 1.0

// The green "qibla found" notice.
Rectangle {
    id: notice
    width: Math.min(row.implicitWidth + 36, parent ? parent.width * 0.9 : 400)
    height: row.implicitHeight + 20
    radius: height / 2
    color: "#E64E9F75"
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        ShellIcon { anchors.verticalCenter: parent.verticalCenter; width: 22; height: 22; name: "check"; color: "white"; filled: true }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Tr.t("QiblaDirectionFoundAlert", Tr.revision)
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
}
