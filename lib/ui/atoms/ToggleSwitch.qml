import QtQuick

// An on/off switch: a rounded track, green when on, with a white knob at its
// on end (the right, the left in a right-to-left layout). A tap flips it and
// then reports `toggled`, as a person expects of a switch.
Item {
    id: toggle
    property bool checked: false
    property color onColor: "#4E9F75"
    property color offColor: themeViewModel && themeViewModel.isDarkMode ? "#5C5C5C" : "#BDBDBD"
    signal toggled()
    readonly property bool mirrored: LayoutMirroring.enabled
    implicitWidth: 52
    implicitHeight: 32

    Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? toggle.onColor : toggle.offColor
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            id: knob
            readonly property real inset: 3
            width: parent.height - 2 * inset
            height: width
            radius: width / 2
            y: inset
            x: (toggle.checked !== toggle.mirrored) ? parent.width - width - inset : inset
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            color: "white"
            border.width: 1
            border.color: "#1F000000"
        }
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -8
        onClicked: { toggle.checked = !toggle.checked; toggle.toggled() }
    }
}
