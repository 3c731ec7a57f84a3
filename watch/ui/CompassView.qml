import QtQuick
import QtQuick.Window

// Nine swipeable dial pages; the page shown is the model's selectedCompass and
// a swipe writes the new page back to it. The pager is a list view that moves
// a page at a time, as a swipe view's is, without Qt Quick Controls (their
// libraries and styles are megabytes the watch would load for it alone).
Item {
    id: view
    objectName: "compassView"
    property QtObject compass
    property real heading: compass ? compass.heading : 0
    property real kaabaInitDegree: compass ? compass.kaabaInitDegree : 0

    ListView {
        id: swipe
        objectName: "compassPages"
        anchors.fill: parent
        clip: true
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: 0
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        maximumFlickVelocity: 4 * width
        // Every page is made and kept, the far ones holding no pixels.
        cacheBuffer: Math.max(0, width * count)
        Binding on currentIndex { value: view.compass ? view.compass.selectedCompass : 0 }
        onMovementEnded: {
            if (view.compass && currentIndex !== view.compass.selectedCompass)
                view.compass.selectedCompass = currentIndex
        }

        model: 9
        delegate: Item {
            id: page
            width: swipe.width
            height: swipe.height
            required property int index
            readonly property int n: index + 1
            // Images are drawn at the size they are shown, and only for
            // the page on screen and its neighbours (the ones a swipe
            // reveals); the others hold no pixels.
            readonly property bool near: Math.abs(index - swipe.currentIndex) <= 1
            readonly property real side: Math.min(width, height) * Screen.devicePixelRatio
            readonly property size imageSize: Qt.size(Math.ceil(side), Math.ceil(side))
            function imageUrl(name) { return near && side > 0 ? "image://dial/" + name : "" }
            Image {
                objectName: "dial" + page.n
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                sourceSize: page.imageSize
                source: page.imageUrl("compass" + page.n)
                rotation: -view.heading
                smooth: true
            }
            Image {
                objectName: "kaabe" + page.n
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                sourceSize: page.imageSize
                source: page.imageUrl("kaabe" + page.n)
                rotation: view.kaabaInitDegree - view.heading
                smooth: true
            }
            Image {
                objectName: "overlay" + page.n
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                sourceSize: page.imageSize
                source: page.imageUrl("compass" + page.n + (view.compass && view.compass.overlayActive ? "active" : "negative"))
            }
        }
    }

    // Which page shows: a dot a page, the current one lit.
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Repeater {
            model: swipe.count
            Rectangle {
                required property int index
                width: 5; height: 5; radius: 2.5
                color: "white"
                opacity: index === swipe.currentIndex ? 0.95 : 0.35
            }
        }
    }
}
