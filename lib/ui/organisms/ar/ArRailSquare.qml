import QtQuick
import Zenvoro.Ar 1.0

// A 46 x 46 rail button: green with a glow when active or accented, else the
// given background with an optional border.
Item {
    id: square
    property bool active: false
    property bool accent: false
    property bool bordered: false
    property color background: "transparent"
    property string icon: ""
    property bool dark: true
    signal tapped()
    readonly property bool lit: active || accent
    width: 46; height: 46

    // The glow: a few widening translucent rounded rectangles, 3 down.
    Repeater {
        model: square.lit ? 3 : 0
        Rectangle {
            x: -(index + 1) * 2; y: 3 - (index + 1) * 2
            width: square.width + (index + 1) * 4; height: square.height + (index + 1) * 4
            radius: 14 + (index + 1) * 2
            color: Qt.rgba(0.306, 0.624, 0.459, 0.45 / (index + 2))
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: square.lit ? "#4E9F75" : square.background
        border.width: !square.lit && square.bordered ? 1 : 0
        border.color: square.dark ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(0, 0, 0, 0.26)
    }
    ArGlyph {
        anchors.centerIn: parent
        width: 24; height: 24
        name: square.icon
        color: square.lit ? "white" : (square.dark ? Qt.rgba(1, 1, 1, 0.7) : "#999999")
    }
    MouseArea { anchors.fill: parent; onClicked: square.tapped() }
}
