import QtQuick

// A circular progress indicator: a turning arc in one colour, drawn by the
// canvas so that every scene-graph backend shows it. Given a progress above
// 0, the arc stands still and shows that fraction of the ring.
Item {
    id: spinner
    property bool running: true
    property color color: "white"
    property real strokeWidth: 2
    // 0 to 1; 0 or less turns endlessly.
    property real progress: 0
    readonly property bool endless: progress <= 0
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
            const sweep = spinner.endless ? Math.PI * 1.5 : Math.PI * 2 * Math.min(spinner.progress, 1)
            ctx.arc(width / 2, height / 2, (Math.min(width, height) - spinner.strokeWidth) / 2, -Math.PI / 2, sweep - Math.PI / 2)
            ctx.stroke()
        }
        Connections {
            target: spinner
            function onColorChanged() { arc.requestPaint() }
            function onProgressChanged() { arc.requestPaint() }
            // A fraction reads from the top, whatever angle the turn left.
            function onEndlessChanged() { Qt.callLater(function() { if (!spinner.endless) arc.rotation = 0 }) }
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1000
            loops: Animation.Infinite
            running: spinner.running && spinner.visible && spinner.endless
        }
    }
}
