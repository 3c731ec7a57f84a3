import QtQuick

// Shows one child at a time. A change fades the old child out (growing to
// 1.007) over 150 ms, then the new one in; only the last change is switched to.
Item {
    id: stack
    property int index: 0
    property int shownIndex: index
    property real v: 1.0
    default property alias children: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
    function layout() {
        for (var i = 0; i < holder.children.length; ++i) {
            var c = holder.children[i]
            c.width = Qt.binding(function() { return stack.width })
            c.height = Qt.binding(function() { return stack.height })
            c.visible = Qt.binding((function(k) { return function() { return k === stack.shownIndex } })(i))
            c.opacity = Qt.binding(function() { return stack.v })
            c.scale = Qt.binding(function() { return 1.007 - 0.007 * stack.v })
        }
    }
    Component.onCompleted: { shownIndex = index; layout() }

    onIndexChanged: {
        if (index === shownIndex) { fadeIn.stop(); fadeOut.stop(); v = 1; return }
        fadeIn.stop()
        fadeOut.restart()
    }
    NumberAnimation {
        id: fadeOut; target: stack; property: "v"; to: 0; duration: 150 * stack.v; easing.type: Easing.InOutQuad
        onFinished: { stack.shownIndex = stack.index; fadeIn.restart() }
    }
    NumberAnimation { id: fadeIn; target: stack; property: "v"; to: 1; duration: 150; easing.type: Easing.InOutQuad }
}
