import QtQuick

// The watch's activity spinner: a ring of white dots, brightest at the head,
// turning once a second. Drawn by itself so it shows on the black face
// whatever the controls style would paint.
Item {
    id: spinner
    property bool running: visible
    implicitWidth: 40
    implicitHeight: 40

    Item {
        id: wheel
        anchors.fill: parent
        Repeater {
            model: 8
            Rectangle {
                required property int index
                readonly property real r: spinner.width * 0.4
                width: spinner.width * 0.17
                height: width
                radius: width / 2
                color: "white"
                opacity: 0.2 + 0.8 * index / 7
                x: spinner.width / 2 + r * Math.sin(index * Math.PI / 4) - width / 2
                y: spinner.height / 2 - r * Math.cos(index * Math.PI / 4) - height / 2
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
