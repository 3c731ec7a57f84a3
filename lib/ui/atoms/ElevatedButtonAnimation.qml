import QtQuick

// Busy indicator of three bouncing dots (one cycle every 1400 ms).
Row {
    id: dots
    property color color: "white"
    property real dotSize: 10
    spacing: dotSize * 0.8
    Repeater {
        model: 3
        Rectangle {
            width: dots.dotSize; height: width; radius: width / 2
            color: dots.color
            y: 0
            SequentialAnimation on y {
                loops: Animation.Infinite
                PauseAnimation { duration: index * 200 }
                NumberAnimation { from: 0; to: -dots.dotSize; duration: 350; easing.type: Easing.OutQuad }
                NumberAnimation { from: -dots.dotSize; to: 0; duration: 350; easing.type: Easing.InQuad }
                PauseAnimation { duration: 700 - index * 200 }
            }
        }
    }
}
