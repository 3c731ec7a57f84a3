import QtQuick

// The mat's placement: on the floor ahead (phone) or docked at the bottom
// (free crop).
Rectangle {
    id: rail
    objectName: "arModeRail"
    property int mode: 1
    property bool dark: true
    signal select(int mode)
    width: column.width + 12
    height: column.height + 12
    radius: 18
    color: dark ? Qt.rgba(0.094, 0.094, 0.094, 0.55) : Qt.rgba(1, 1, 1, 0.87)
    border.width: 1
    border.color: dark ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(0, 0, 0, 0.26)
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 6
        ArRailSquare {
            objectName: "arModeGrounded"
            icon: "phone"; dark: rail.dark
            active: rail.mode === 0
            onTapped: rail.select(0)
        }
        ArRailSquare {
            objectName: "arModeDocked"
            icon: "crop"; dark: rail.dark
            active: rail.mode === 1
            onTapped: rail.select(1)
        }
    }
}
