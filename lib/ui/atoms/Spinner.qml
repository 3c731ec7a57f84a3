import QtQuick

// A circular progress indicator: a turning arc in one colour, drawn by the
// canvas so that every scene-graph backend shows it.
Item {
    id: spinner
    property bool running: true
    property color color: "white"
    property real strokeWidth: 2
    visible: running
    width: 40; height: 40
    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = spinner.strokeWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = spinner.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - spinner.strokeWidth) / 2, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        Connections {
            target: spinner
            function onColorChanged() { arc.requestPaint() }
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1000
            loops: Animation.Infinite
            running: spinner.running && spinner.visible
        }
    }
}
